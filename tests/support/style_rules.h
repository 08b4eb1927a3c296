#pragma once

#include <QString>
#include <QStringList>

namespace tenvik::testing {

// A Qt style sheet in one fixed layout, so that a test can spell out what it
// expects without depending on line breaks and indentation: one line per rule,
// "selector { name: value; name: value; }", declarations in their order, each
// name and value as written, blanks around them dropped.
inline QString style_rules(const QString& sheet) {
    QStringList rules;
    int at = 0;
    for (int open = sheet.indexOf('{', at); open >= 0; open = sheet.indexOf('{', at)) {
        const int close = sheet.indexOf('}', open);
        if (close < 0) return sheet + " (unclosed rule)";
        QString rule = sheet.mid(at, open - at).trimmed() + " {";
        for (const QString& declaration : sheet.mid(open + 1, close - open - 1).split(';')) {
            if (declaration.trimmed().isEmpty()) continue;
            const int colon = declaration.indexOf(':');
            rule += " " + declaration.left(colon).trimmed() + ": " + declaration.mid(colon + 1).trimmed() + ";";
        }
        rules << rule + " }";
        at = close + 1;
    }
    if (!sheet.mid(at).trimmed().isEmpty()) rules << sheet.mid(at).trimmed() + " (outside any rule)";
    return rules.join('\n');
}

}  // namespace tenvik::testing
