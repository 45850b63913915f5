"""EXEC of a procedure in a language batch: the statements inside end with DONEINPROC, then
RETURNSTATUS and the DONEPROC that ends the EXEC statement, and with it the batch."""

from conformance import check, check_rows, connect, dones, finish, forget

with connect() as connection:
    cursor = connection.cursor()
    forget(connection)
    cursor.execute("EXEC dbo.Report @year = 2024")
    check("columns", [d[0] for d in cursor.description], ["region"])
    check_rows("regions", cursor, [("North",), ("South",)])
    check("next result", cursor.nextset(), True)
    check("rows of the statement inside", cursor.rowcount, 7)
    check("return status", cursor.return_value, 3)
    check("messages", [m[1].text for m in cursor.messages], ["report done"])
    check("the statements' DONEINPROCs, then the DONEPROC that ends the batch", dones(connection, cursor),
          [("DONEINPROC", 0x11, 2), ("DONEINPROC", 0x11, 7), ("DONEPROC", 0, -1)])
    forget(connection)
    cursor.execute("EXECUTE @rc = dbo.Quiet")
    check("status of a quiet procedure", cursor.return_value, 0)
    check("a quiet procedure: DONEPROC alone", dones(connection, cursor), [("DONEPROC", 0, -1)])
    check("a later query", cursor.execute("SELECT @@TRANCOUNT AS n").fetchall()[0][0], 0)
finish()
