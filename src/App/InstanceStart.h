#pragma once
// A start's claim on the one running instance, with the support folder's lock in mind: run as the
// primary instance, end having handed its arguments over, or end refused, the user told why.

#include "App/SingleInstance.h"

namespace orvek::InstanceStart {

enum class Outcome { primary, handedOver, refused };

// `folder` says who holds the support folder's lock. A refusal is shown as an alert (through Modal)
// and written to stderr; a refused or handed-over start then ends without reading or writing the
// support folder, so a running instance's tabs, settings and logins stay its own.
Outcome claim(SingleInstance& instance, const InstanceMessage& message, SingleInstance::Folder folder,
              int waitMilliseconds = SingleInstance::answerWaitMilliseconds);

} // namespace orvek::InstanceStart
