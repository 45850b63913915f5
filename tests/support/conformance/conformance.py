"""What every conformance case shares: a python3-tds connection to the test server the runner
started, and comparisons that name each value that differs.

python3-tds is a TDS client written from the protocol's documents, sharing no code with FreeTDS,
so a shape the test server gets wrong shows here even where FreeTDS happens to cope with it."""

import os
import sys

import pytds
import pytds.tds

USER = "orvek"
PASSWORD = "orvek-test-password"

_failures = []


class _Wire:
    """What one session received, packet by packet, and the DONE tokens python3-tds read from it."""

    def __init__(self):
        self.packets = []  # (status, payload)
        self.dones = []  # (token name, status, row count)


_DONE_NAMES = {0xFD: "DONE", 0xFE: "DONEPROC", 0xFF: "DONEINPROC"}
_read_packet = pytds.tds._TdsReader._read_packet
_process_end = pytds.tds._TdsSession.process_end


def _recording_read_packet(self):
    _read_packet(self)
    wire = _wire_of(self._session)
    wire.packets.append((self._status, bytes(self._buf[8:self._size])))


def _recording_process_end(self, marker):
    _process_end(self, marker)
    _wire_of(self).dones.append((_DONE_NAMES[marker], self.done_flags, self.rows_affected))


def _wire_of(session):
    if "_orvek_wire" not in session.__dict__:
        session.__dict__["_orvek_wire"] = _Wire()
    return session.__dict__["_orvek_wire"]


# Every session records what it reads: a shape python3-tds reads the same whatever it is (a DONEPROC
# sent as DONE, the acknowledgement of a cancel inside the cancelled answer's message, a sql_variant's
# base type) is checked on the bytes themselves.
pytds.tds._TdsReader._read_packet = _recording_read_packet
pytds.tds._TdsSession.process_end = _recording_process_end


def wire(connection):
    """The record of the connection's main session (from its login on)."""
    return _wire_of(connection._conn.main_session)


def forget(connection):
    """Drops what the connection received so far: the next messages and DONEs are the next
    request's."""
    record = wire(connection)
    record.packets.clear()
    record.dones.clear()


def messages(connection):
    """The payload of each whole message received since the last forget(), in order; a message not
    yet ended is left out."""
    out, current = [], b""
    for status, payload in wire(connection).packets:
        current += payload
        if status & 0x01:
            out.append(current)
            current = b""
    return out


def described(message):
    """A message short enough to read in a difference: its bytes in hex when short, else its length and
    its last 13 bytes (where a DONE ends it)."""
    if len(message) <= 32:
        return message.hex()
    return f"{len(message)} bytes ending {message[-13:].hex()}"


def dones(connection, cursor=None):
    """The DONE, DONEINPROC and DONEPROC tokens python3-tds read since the last forget(): (name,
    status, row count or -1) each. With a cursor, its answer is read to the end first: python3-tds
    leaves a procedure's closing DONEPROC unread after its return status."""
    while cursor is not None and cursor.nextset():
        pass
    return list(wire(connection).dones)


def done_token(status, count=0, token=0xFD):
    """A DONE token's bytes as the server sends them at TDS 7.2 and later (current command SELECT)."""
    return bytes([token]) + status.to_bytes(2, "little") + b"\xc1\x00" + count.to_bytes(8, "little")


def connect(**options):
    """A connection to the server the runner started (ORVEK_TDS_PORT)."""
    settings = dict(server="127.0.0.1", port=int(os.environ["ORVEK_TDS_PORT"]), user=USER,
                    password=PASSWORD, database="master", autocommit=True, login_timeout=10,
                    timeout=20)
    settings.update(options)
    return pytds.connect(**settings)


def check(what, got, want):
    """Records a difference; the case goes on so that one run shows every one."""
    if type(got) is not type(want) and not (got is None or want is None):
        _failures.append(f"{what}: got {got!r} ({type(got).__name__}), want {want!r} ({type(want).__name__})")
    elif got != want:
        _failures.append(f"{what}: got {got!r}, want {want!r}")


def check_description(what, cursor, want):
    """The current result set's columns: (name, type id, nullable) each. python3-tds names a
    nullable column by its base type (an INTN of 4 bytes reads as INT4, 56), so the type id tells
    the value's kind and the nullable flag the column's; that NOT NULL columns travel as the fixed
    types shows in their values decoding at all."""
    got = [(d[0], d[1], d[6]) for d in cursor.description or ()]
    check(f"{what}: column count", len(got), len(want))
    for c, (got_column, want_column) in enumerate(zip(got, want)):
        check(f"{what}: column {c}", got_column, want_column)


def check_rows(what, cursor, want):
    """Every value of the current result set against want, a list of row tuples; an answer with
    no result set is a difference of its own, and the case goes on."""
    if cursor.description is None:
        _failures.append(f"{what}: no result set")
        return
    rows = [tuple(row) for row in cursor.fetchall()]
    check(f"{what}: row count", len(rows), len(want))
    for r, (got_row, want_row) in enumerate(zip(rows, want)):
        check(f"{what}: row {r} width", len(got_row), len(want_row))
        for c, (got, expected) in enumerate(zip(got_row, want_row)):
            check(f"{what}: row {r} column {c}", got, expected)


def finish():
    """Prints what differed and exits 1 when anything did."""
    for failure in _failures:
        print(failure)
    sys.exit(1 if _failures else 0)
