#pragma once
// QScintilla's headers spell Qt's signal and slot sections as keywords, which the code base turns
// off (QT_NO_KEYWORDS); they are included through here.

#ifndef signals
#define ORVEK_QSCI_SIGNALS
#define signals Q_SIGNALS
#endif
#ifndef slots
#define ORVEK_QSCI_SLOTS
#define slots Q_SLOTS
#endif
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscidocument.h>
#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>
#ifdef ORVEK_QSCI_SIGNALS
#undef signals
#undef ORVEK_QSCI_SIGNALS
#endif
#ifdef ORVEK_QSCI_SLOTS
#undef slots
#undef ORVEK_QSCI_SLOTS
#endif
