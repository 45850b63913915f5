"""A TDS 7.1 login: LOGINACK answers 7.1, and the types 7.1 lacks go as SQL Server sends them to such
a client: date and time types as nvarchar text at their scale, (max) types as text, ntext and image,
xml as ntext and CLR types as image; the tokens keep their 7.1 shapes (two-byte user types and line
numbers, four-byte DONE counts, no NBCROW, no ALL_HEADERS in requests)."""

import datetime

import pytds
import pytds.tds_base

from conformance import check, check_rows, connect, finish, messages


def login_ack_version(connection):
    """The TDS version the LOGINACK of the login's answer names, in hex (python3-tds reads 0x07010000
    and 0x71000000 alike)."""
    for message in messages(connection):
        at = 0
        while at + 3 <= len(message) and message[at] in (0xE3, 0xAB, 0xAA, 0xAD):
            size = int.from_bytes(message[at + 1:at + 3], "little")
            if message[at] == 0xAD:
                return message[at + 4:at + 8].hex()
            at += 3 + size
    return None


with connect(tds_version=pytds.tds_base.TDS71) as connection:
    check("version", connection.tds_version, pytds.tds_base.TDS71)
    # A 7.1 login (0x71000000, as python3-tds sends it) is answered as SQL Server answers it.
    check("LOGINACK version", login_ack_version(connection), "07010000")
    cursor = connection.cursor()
    cursor.execute("SELECT * FROM dbo.Newer")
    columns = cursor._session.res_info.columns
    check("types", [type(c.serializer).__name__ for c in columns],
          ["NVarChar71Serializer"] * 5 + ["Text71Serializer", "NText71Serializer", "Image70Serializer",
                                          "NText71Serializer", "Image70Serializer", "DateTimeNSerializer"])
    # In characters, as python3-tds counts an nvarchar.
    check("sizes", [c.serializer.size for c in columns][:5], [10.0, 12.0, 16.0, 27.0, 26.0])
    check_rows("newer", cursor, [
        ("2024-02-29", "08:15:00.123", "23:59:59.9999999", "2024-02-29 13:14:15.1234567",
         "2024-02-29 13:14:15 +02:00", "€ – 1252", "Ünïcödé ✓", b"\x0a\xff", "<a>ü</a>", b"\x5a\xc0",
         datetime.datetime(2024, 2, 29, 13, 14, 15, 160000)),
        (None,) * 11,
    ])
    check("row count", cursor.rowcount, 2)
    # A message's line number is two bytes before TDS 7.2.
    try:
        cursor.execute("RAISERROR('boom', 16, 1)")
        check("error raised", False, True)
    except pytds.Error as error:
        check("error", (error.number, error.severity, error.line, error.text), (50000, 16, 3, "boom"))
finish()
