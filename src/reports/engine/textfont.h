#pragma once

#include "reports/engine/reportdefinition.h"

#include <QFont>
#include <QTextOption>

class QPaintDevice;

// How report texts meet Qt's fonts, shared by the layout and every way a
// page is put out.
namespace Report {

// The resolution texts are measured at when pages are laid out: fine
// enough that rounding to device pixels does not change a width.
constexpr qreal MeasureDpi = 1200;

// The Qt font a report font prints in, resolved for `device` (unhinted,
// so its widths do not depend on the device's resolution).
QFont qtFont(const Font &font, QPaintDevice *device);

// The device texts are measured on when pages are laid out, at MeasureDpi;
// only read, from any thread.
QPaintDevice *measuringDevice();

// How a text that may take several lines is broken: at word boundaries,
// or anywhere in a word too long for its line.
QTextOption wrapOption(Qt::Alignment align);

bool sameFont(const Font &a, const Font &b);

} // namespace Report
