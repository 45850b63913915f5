"""SET PARSEONLY and SET NOEXEC as SQL Server honours them, each session on its own: under
PARSEONLY a batch is parsed only and under NOEXEC compiled only; neither runs it, so no rows come
back, nothing it says takes effect (a transaction, a USE, SET NOCOUNT) and no rule spends a use, and
only the errors parsing finds (syntax errors, as the server words them) come back, under NOEXEC
alone also those compiling finds (names that do not resolve). OFF runs batches again."""

import pytds

from conformance import check, check_rows, connect, finish


def error_of(cursor, statement):
    """(number, severity, text) of the error the statement raises, or None."""
    try:
        cursor.execute(statement)
        return None
    except pytds.Error as error:
        return (error.number, error.severity, error.text)


SYNTAX = (156, 15, "Incorrect syntax near the keyword 'FROM'.")
MISSING = (208, 16, "Invalid object name 'dbo.Missing'.")

with connect() as connection, connect() as other:
    cursor = connection.cursor()
    cursor.execute("SET NOEXEC ON")
    cursor.execute("SET PARSEONLY ON")
    cursor.execute("SELECT counted")
    check("parsed only: no result set", cursor.description, None)
    cursor.execute("BEGIN TRAN")
    cursor.execute("USE Elsewhere")
    cursor.execute("SET NOCOUNT ON")
    check("parsed only: a syntax error", error_of(cursor, "SELECT name FROM"), SYNTAX)
    check("parsed only: a missing name is no parse error", error_of(cursor, "SELECT name FROM dbo.Missing"), None)
    # Another session runs its batches meanwhile.
    other_cursor = other.cursor()
    other_cursor.execute("UPDATE t SET v = 1")
    check("the other session runs", other_cursor.rowcount, 3)

    cursor.execute("SET PARSEONLY OFF")
    check("compiled only: a missing name", error_of(cursor, "SELECT name FROM dbo.Missing"), MISSING)
    check("compiled only: a syntax error", error_of(cursor, "SELECT name FROM"), SYNTAX)
    cursor.execute("SELECT counted")
    check("compiled only: no result set", cursor.description, None)

    cursor.execute("SET NOEXEC OFF")
    cursor.execute("SELECT counted")
    check_rows("run again: the rule's one use is still there", cursor, [(1,)])
    cursor.execute("SELECT @@TRANCOUNT AS n")
    check_rows("no transaction was begun", cursor, [(0,)])
    check("the database did not change", connection._conn.env.database, "master")
    cursor.execute("UPDATE t SET v = 1")
    check("SET NOCOUNT ON had no effect", cursor.rowcount, 3)
    check("run again: a missing name is the batch's own error", error_of(cursor, "SELECT name FROM dbo.Missing"),
          MISSING)

    # PARSEONLY alone, in a batch of its own statements.
    cursor.execute("SET PARSEONLY ON; UPDATE t SET v = 1")
    check("PARSEONLY with a statement after it: not run", cursor.rowcount, -1)
    cursor.execute("SET PARSEONLY OFF")
    cursor.execute("UPDATE t SET v = 1")
    check("OFF again", cursor.rowcount, 3)
finish()
