#pragma once

#include <QString>
#include <QStringView>

namespace orvek {

// The value family of a column type.
struct EditTypeFamily {
    enum class Kind {
        exact,  // payload: scale
        string, // payload: unicode
        large,  // payload: base type name
        other,  // payload: base type name
        integer,
        bit,
        float_,
        real,
        date,
        datetime,
        smalldatetime,
        datetime2,
        time,
        datetimeoffset,
        guid,
        binary,
        rowversion,
        xml
    };
    Kind kind = Kind::other;
    int scale = 0;        // exact only
    bool unicode = false; // string only
    QString name;         // large and other only: the lower-cased base name

    EditTypeFamily() = default;
    explicit EditTypeFamily(QStringView type);

    bool operator==(const EditTypeFamily&) const = default;
};

} // namespace orvek
