/*
 * Tells widgets when a fill may stand in for Fusion's pen lines, by the application style's name
 * and by the painter's state.
 */
#include "OrvekUI/Style/FusionFills.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::Literals::StringLiterals;

namespace orvek::FusionFills {

QStyle* fusionToWrap() {
    const QStyle* app = QApplication::style();
    if (!app || app->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0) return nullptr;
    // A new instance, because a QProxyStyle takes ownership of the style it wraps and must not own
    // the application's.
    return QStyleFactory::create(u"Fusion"_s);
}

bool fillsAsStrokes(const QPainter& painter) {
    return !painter.testRenderHint(QPainter::Antialiasing) &&
           painter.transform().type() <= QTransform::TxTranslate && painter.device() &&
           painter.device()->devicePixelRatio() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

} // namespace orvek::FusionFills
