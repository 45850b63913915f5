#pragma once
// Small fixed sets of keywords and operators, written as ASCII literals where they are used.

#include <QSet>
#include <QString>

#include <initializer_list>

namespace orvek {

// The words as a set of strings, each taken as Latin-1.
QSet<QString> wordSet(std::initializer_list<const char*> words);

} // namespace orvek
