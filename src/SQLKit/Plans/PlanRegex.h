// The two fixed expressions the plan texts use, compiled once and shared (ICU patterns are
// immutable and safe to use from several threads).
#pragma once
#include <QString>
#include <QStringList>

namespace orvek::PlanRegex {

// Every "[...].[...] as [alias].[column]" replaced by "[alias].[column]".
QString shortenQualifiedNames(const QString& text);
// The first group of every CONVERT_IMPLICIT match over the whole text, in order.
QStringList implicitConversionTargets(const QString& text);

} // namespace orvek::PlanRegex
