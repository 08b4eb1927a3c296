#pragma once

#include <QColor>
#include <iostream>
#include <sstream>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "log/log_window.h"

namespace tenvik::testing {

// The view's paragraphs, without the empty one that follows the last line feed.
inline QStringList view_lines(const LogWindow& window) {
    QStringList lines = window.log_text()->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The colour a paragraph's first piece of text was given, or an invalid colour
// when it keeps the view's own text colour.
inline QColor paragraph_colour(const LogWindow& window, int paragraph) {
    const QTextBlock block = window.log_text()->document()->findBlockByNumber(paragraph);
    for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
        const QTextCharFormat format = piece.fragment().charFormat();
        return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
    }
    return QColor();
}

// Buffers put under std::cout and std::cerr before any console takes them
// over, so they are what a console gives the streams back to. Made once per
// process and never freed: the standard streams are flushed at exit.
struct OriginalStreams {
    std::stringbuf out;
    std::stringbuf err;
    void clear() {
        out.str({});
        err.str({});
    }
};

inline OriginalStreams& original_streams() {
    static OriginalStreams* const streams = [] {
        auto* made = new OriginalStreams;
        std::cout.rdbuf(&made->out);
        std::cerr.rdbuf(&made->err);
        return made;
    }();
    return *streams;
}

}  // namespace tenvik::testing
