"""Cancels as SQL Server answers them: on an ATTENTION the cancelled answer ends its message with
the complete tokens produced so far (an answer that produced none with just its own DONE), then a
message of its own holds only a DONE with DONE_ATTN. python3-tds reads up to that acknowledgement
and the session goes on: a cancel in the middle of a stream, and time-outs during a pause with
nothing sent and with rows still in the server's partial packet. python3-tds reads the
acknowledgement wherever it comes, so the messages are checked as they arrived."""

import pytds

from conformance import check, check_rows, connect, described, done_token, finish, forget, messages

ACKNOWLEDGEMENT = described(done_token(0x20))


def check_goes_on(what, cursor):
    cursor.execute("SELECT 1 AS after")
    check_rows(f"{what}: the next batch", cursor, [(1,)])


with connect() as connection:
    cursor = connection.cursor()
    cursor.execute("SELECT endless")
    check("stream: first rows", [tuple(cursor.fetchone()) for _ in range(3)], [(1, "one"), (2, "two"), (3, "three")])
    forget(connection)
    cursor.cancel()
    check("stream: cancelled", connection._conn.main_session.in_cancel, False)
    received = [described(m) for m in messages(connection)]
    check("stream: the stream's message ends, then the acknowledgement", len(received), 2)
    check("stream: the acknowledgement alone in its message", received[-1:], [ACKNOWLEDGEMENT])
    check("stream: no acknowledgement inside the stream's message",
          received[0].endswith(ACKNOWLEDGEMENT[-26:]) if received else None, False)
    check_goes_on("stream", cursor)

    # Not here: a cancel during a pause after flushed rows, whose message then ends with an empty
    # packet. python3-tds 1.8 reads a packet of no payload as the stale bytes of the one before
    # (its read_fast looks at the buffer's size, not the packet's), which FreeTDS does not; the
    # server's own tests cover that answer.

# A time-out sends the attention; the next request reads up to its acknowledgement first.
with connect(timeout=0.3) as connection:
    cursor = connection.cursor()
    # The request's own answer: a WAITFOR produced nothing, so just its DONE; the other its result
    # set so far.
    for statement, answer_starts in (("WAITFOR DELAY '01:00:00'", done_token(0)),
                                     ("SELECT unflushed then wait", b"\x81")):
        forget(connection)
        try:
            cursor.execute(statement)
            cursor.fetchall()
            check(f"{statement}: timed out", False, True)
        except pytds.TimeoutError:
            pass
        check_goes_on(statement, cursor)
        received = messages(connection)
        check(f"{statement}: the answer, the acknowledgement and the next batch's answer", len(received), 3)
        check(f"{statement}: the answer's own message", received[0].startswith(answer_starts) if received
              else None, True)
        if answer_starts == done_token(0):
            check(f"{statement}: just its DONE", described(received[0]), described(answer_starts))
        check(f"{statement}: the acknowledgement alone in its message", [described(m) for m in received[1:2]],
              [ACKNOWLEDGEMENT])
finish()
