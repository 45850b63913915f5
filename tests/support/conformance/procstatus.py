"""A procedure's return status: RETURNSTATUS before DONEPROC, scripted or 0, negative values
included, after the procedure's rows."""

from conformance import check, check_rows, connect, dones, finish, forget

with connect() as connection:
    cursor = connection.cursor()
    forget(connection)
    cursor.callproc("dbo.Five", ())
    check("dbo.Five", cursor.return_value, 5)
    check("dbo.Five: DONEPROC", dones(connection, cursor), [("DONEPROC", 0, -1)])
    forget(connection)
    cursor.callproc("dbo.Negative", ())
    check_rows("dbo.Negative rows", cursor, [("row",)])
    check("dbo.Negative", cursor.get_proc_return_status(), -4)
    check("dbo.Negative: DONEINPROC, DONEPROC", dones(connection, cursor),
          [("DONEINPROC", 0x11, 1), ("DONEPROC", 0, -1)])
    forget(connection)
    cursor.callproc("dbo.Plain", ())
    check("dbo.Plain", cursor.return_value, 0)
    check("dbo.Plain: DONEPROC", dones(connection, cursor), [("DONEPROC", 0, -1)])
finish()
