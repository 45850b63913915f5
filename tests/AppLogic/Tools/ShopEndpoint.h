#pragma once
// The database the tool model tests point their tools at.

#include "AppLogic/Tools/DatabaseEndpoint.h"

#include <QUuid>

namespace orvek::testing {

inline const DatabaseEndpoint shopEndpoint{QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00cf4fc964ff}")),
                                           QStringLiteral("alpha"), QStringLiteral("Shop")};

} // namespace orvek::testing
