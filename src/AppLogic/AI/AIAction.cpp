/*
 * Gives each assistant action a fixed identifier and a menu title, and finds the action for an
 * identifier. Both switches name every enumerator and have no default, so a compiler can warn when
 * a new one is left out.
 */
#include "AppLogic/AI/AIAction.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::AIActions {

QString rawValue(AIAction action) {
    switch (action) {
    case AIAction::explain:
        return u"explain"_s;
    case AIAction::optimize:
        return u"optimize"_s;
    case AIAction::reviewPlan:
        return u"reviewPlan"_s;
    case AIAction::fixError:
        return u"fixError"_s;
    case AIAction::write:
        return u"write"_s;
    case AIAction::chat:
        return u"chat"_s;
    }
    return {};
}

std::optional<AIAction> fromRawValue(QStringView raw) {
    // Searching through rawValue keeps the spellings in one place; an action absent from menuOrder
    // would not be found here.
    for (const AIAction action : menuOrder)
        if (raw == rawValue(action)) return action;
    return std::nullopt;
}

QString title(AIAction action) {
    switch (action) {
    case AIAction::explain:
        return u"Explain Query"_s;
    case AIAction::optimize:
        return u"Optimize Query"_s;
    case AIAction::reviewPlan:
        return u"Review Execution Plan"_s;
    case AIAction::fixError:
        return u"Explain and Fix Error"_s;
    case AIAction::write:
        return u"Write SQL from Description"_s;
    case AIAction::chat:
        return u"Chat"_s;
    }
    return {};
}

} // namespace orvek::AIActions
