#pragma once
// Asked before a tab with a possibly open transaction loses its session; true lets it go.

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvek {

class EditorTabModel;

using SettleTransaction = std::function<QCoro::Task<bool>(EditorTabModel&)>;

} // namespace orvek
