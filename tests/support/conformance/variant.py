"""sql_variant values: each with its base type's token, properties and value, as SQL Server sends
them (SERVERPROPERTY among them); python3-tds decodes each by its base type. python3-tds reads the
same value whatever some labels say (an nvarchar as nchar, a decimal as numeric, a maximum length),
so each value's base type and properties are checked on the bytes too."""

import datetime
import decimal
import struct
import uuid

import pytds.tz

from conformance import check, check_rows, connect, finish, forget, messages

LATIN1 = "0904d00034"  # SQL_Latin1_General_CP1_CI_AS
CYRILLIC = "1904d00000"  # Cyrillic_General_CI_AS


def variant_headers(message):
    """Each row's (base type, properties in hex) per column, None for NULL, of a message holding one
    result set of sql_variant columns (COLMETADATA, ROWs, DONE)."""
    at = 0

    def take(size):
        nonlocal at
        at += size
        return message[at - size:at]

    rows = []
    if take(1) != b"\x81":
        return rows
    (count,) = struct.unpack("<H", take(2))
    for _ in range(count):
        take(4 + 2)  # user type, flags
        if take(1) != b"\x62":
            return rows
        take(4)  # the largest size
        take(2 * take(1)[0])  # the name
    while at < len(message) and message[at] == 0xD1:
        take(1)
        row = []
        for _ in range(count):
            (size,) = struct.unpack("<I", take(4))
            if size == 0:
                row.append(None)
                continue
            base, properties = take(1)[0], take(1)[0]
            row.append((base, take(properties).hex()))
            take(size - 2 - properties)
        rows.append(tuple(row))
    return rows

with connect() as connection:
    cursor = connection.cursor()
    forget(connection)
    cursor.execute("SELECT SERVERPROPERTY('ProductVersion'), SERVERPROPERTY('EngineEdition'), "
                   "SERVERPROPERTY('Collation')")
    check_rows("server properties", cursor, [("16.0.1000.6", 3, "SQL_Latin1_General_CP1_CI_AS")])
    # nvarchar(128): 256 bytes at most.
    check("server properties: base types", variant_headers(messages(connection)[-1]),
          [((0xE7, LATIN1 + "0001"), (0x38, ""), (0xE7, LATIN1 + "0001"))])
    forget(connection)
    cursor.execute("SELECT v FROM dbo.Variants")
    check_rows("variants", cursor, [
        (-7,), (9223372036854775807,), (-2,), (255,), (True,), (2.5,), (0.5,),
        (decimal.Decimal("-12.50"),), (decimal.Decimal("3.1416"),),
        ("Ünïcödé ✓",), ("Жёлтый",), ("€ – “”",), ("ab  ",), (b"\x0a\xff",),
        (datetime.datetime(2024, 2, 29, 13, 14, 15, 160000),),
        (datetime.datetime(2024, 2, 29, 13, 14),),
        (datetime.date(2024, 2, 29),),
        (datetime.time(8, 15, 0, 123000),),
        (datetime.datetime(2024, 2, 29, 13, 14, 15, 123456),),
        (datetime.datetime(2024, 2, 29, 13, 14, 15, 500000, tzinfo=pytds.tz.FixedOffsetTimezone(120)),),
        (uuid.UUID("6F9619FF-8B86-D011-B42D-00C04FC964FF"),),
        (None,),
    ])
    # The base type's token and its properties: precision and scale, scale, the collation and the
    # largest length in bytes.
    check("base types", [row[0] for row in variant_headers(messages(connection)[-1])], [
        (0x38, ""), (0x7F, ""), (0x34, ""), (0x30, ""), (0x32, ""), (0x3E, ""), (0x3B, ""),
        (0x6A, "0a02"), (0x3C, ""),
        (0xE7, LATIN1 + "2800"), (0xA7, CYRILLIC + "1400"), (0xA7, LATIN1 + "1400"), (0xAF, LATIN1 + "0400"),
        (0xA5, "0a00"),
        (0x3D, ""), (0x3A, ""), (0x28, ""), (0x29, "03"), (0x2A, "07"), (0x2B, "07"), (0x24, ""),
        None,
    ])
finish()
