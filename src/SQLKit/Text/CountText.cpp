#include "SQLKit/Text/CountText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::CountText {

QString rows(const QString& number, std::int64_t count) {
    return number + (count == 1 ? u" row"_s : u" rows"_s);
}

} // namespace orvek::CountText
