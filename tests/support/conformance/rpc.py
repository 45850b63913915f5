"""Remote procedure calls: sp_executesql with parameters of every kind python3-tds sends
(int, bigint, nvarchar and nvarchar(max), varbinary, decimal, float, bit, datetime2, date, time,
uniqueidentifier), answered as SQL Server answers an RPC (DONEINPROC after each statement,
RETURNSTATUS, DONEPROC); a row count from sp_executesql; a procedure called by name with result
sets; and an unknown procedure's error 2812. The server closes a session whose RPC it cannot
read, which fails the case."""

import datetime
import uuid
from decimal import Decimal

import pytds

from conformance import check, check_rows, connect, dones, finish, forget

STATEMENT = ("SELECT %(id)s AS id, %(name)s AS name, %(amount)s AS amount, %(data)s AS data, %(flag)s AS flag, "
             "%(ratio)s AS ratio, %(at)s AS at, %(day)s AS day, %(clock)s AS clock, %(guid)s AS guid, "
             "%(big)s AS big, %(text)s AS text, %(nothing)s AS nothing")

# python3-tds sends bytes as text unless told otherwise.
with connect(bytes_to_unicode=False) as connection:
    cursor = connection.cursor()
    forget(connection)
    cursor.execute(STATEMENT, {
        "id": 42, "name": "Ünïcödé ✓ 😀", "amount": Decimal("-12.3456"), "data": b"\x00\xff\x10",
        "flag": True, "ratio": 0.125, "at": datetime.datetime(2024, 2, 29, 13, 14, 15, 123456),
        "day": datetime.date(2024, 2, 29), "clock": datetime.time(8, 15, 1),
        "guid": uuid.UUID("6F9619FF-8B86-D011-B42D-00C04FC964FF"), "big": 9223372036854775807,
        "text": "long ✓ " * 2000, "nothing": None})
    check("columns", [d[0] for d in cursor.description], ["id", "echo"])
    check_rows("rows", cursor, [(42, "answered in an RPC")])
    check("end of sets", bool(cursor.nextset()), False)
    check("return status", cursor.return_value, 0)
    check("message", [m["message"] for m in cursor._session.messages], ["inside"])
    # python3-tds ends an RPC at any final DONE kind: the tokens themselves show the shape.
    check("statement's DONEINPROC, then the call's DONEPROC", dones(connection, cursor),
          [("DONEINPROC", 0x11, 1), ("DONEPROC", 0, -1)])

    forget(connection)
    cursor.execute("UPDATE t SET v = %(v)s", {"v": "x"})
    check("count", cursor.rowcount, 6)
    check("count: return status", cursor.return_value, 0)
    check("count: DONEINPROC with the count, then DONEPROC", dones(connection, cursor),
          [("DONEINPROC", 0x11, 6), ("DONEPROC", 0, -1)])

    forget(connection)
    cursor.callproc("dbo.Report", (5, "five"))
    check_rows("report", cursor, [("first",)])
    check("report: second set", cursor.nextset(), True)
    check_rows("report total", cursor, [(Decimal("10.5"),)])
    check("report: end", bool(cursor.nextset()), False)
    check("report: return status", cursor.return_value, 0)
    check("report: a DONEINPROC each set, then DONEPROC", dones(connection, cursor),
          [("DONEINPROC", 0x11, 1), ("DONEINPROC", 0x11, 1), ("DONEPROC", 0, -1)])

    try:
        cursor.callproc("dbo.Missing", (1,))
        check("dbo.Missing raised", False, True)
    except pytds.Error as error:
        check("dbo.Missing: number", error.number, 2812)
        check("dbo.Missing: severity", error.severity, 16)
        check("dbo.Missing: state", error.state, 62)
        check("dbo.Missing: text", error.text, "Could not find stored procedure 'dbo.Missing'.")
    cursor.execute("UPDATE t SET v = %(v)s", {"v": "again"})
    check("the session goes on", cursor.rowcount, 6)
finish()
