#pragma once

#include "reports/engine/reportdefinition.h"

#include <QFont>
#include <QTextOption>

#include <vector>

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

// One line of a wrapped text: where it starts in the text, how many
// letters it takes, and its height in points.
struct WrappedLine
{
    int start = 0;
    int length = 0;
    qreal height = 0;
};

// The lines a text breaks into within `width` points (wrapOption), as the
// layout measures them and every way a page is put out draws them.
std::vector<WrappedLine> wrapLines(const QString &text, const Font &font, qreal width);

bool sameFont(const Font &a, const Font &b);

} // namespace Report
