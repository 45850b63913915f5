#pragma once
#include "QStringPrinting.h"
#include <QString>
#include <ostream>
