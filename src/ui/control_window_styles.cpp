/*
 * Builds the Qt style sheets of the control window as plain strings. The inputs and buttons each
 * describe their differences in a small record, which a shared builder turns into a full sheet;
 * the other widgets have fixed texts with colours filled in. No state is kept, so the functions
 * can be called in any order.
 */
#include "ui/control_window_styles.h"

namespace tenvik {

namespace {

// x stays at 0 while y runs from 0 to 1, so the colour changes from top to bottom only. For the
// window itself the stops become "stop:0 #f8fdff, stop:1 #e6f7ff".
QString gradient(const QString& top, const QString& bottom) {
    return QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(top, bottom);
}

// What differs between the two text inputs; their shared colours and font size are in
// text_input_style. The records are filled by position, so reordering members changes the sheets.
struct TextInputLook {
    const char* selector;
    const char* padding;
    const char* border_radius;
    const char* line_height;  // nullptr: not set
};

QString text_input_style(const TextInputLook& look) {
    // Held as a QString so that the + chains below join text; two char pointers cannot be added.
    QString selector = look.selector;
    QString sheet = selector + " {\n"
                    "    padding: " + look.padding + ";\n"
                    "    border: 2px solid #90caf9;\n"
                    "    border-radius: " + look.border_radius + ";\n"
                    "    background-color: #f5f9ff;\n"
                    "    color: #1565c0;\n"
                    "    font-size: 11pt;\n";
    // Added while the first block is still open; the next append closes it.
    if (look.line_height) sheet += QString("    line-height: ") + look.line_height + ";\n";
    sheet += "}\n" + selector + ":focus {\n"
             "    border-color: #2196f3;\n"
             "    background-color: #ffffff;\n"
             "    outline: none;\n"
             "}\n" + selector + "::placeholder {\n"
             "    color: #90caf9;\n"
             "}";
    return sheet;
}

struct ButtonLook {
    QString background;
    const char* padding;
    const char* min_height;  // nullptr: not set
    const char* font_size;
    QString hover_background;
    QString pressed_background;
    bool styles_disabled_state;
};

QString button_style(const ButtonLook& look) {
    // The order of the blocks matters: of equally specific rules Qt applies the last one that
    // matches. A pressed button is usually hovered too, so the pressed block has to follow the
    // hover block.
    QString sheet = "QPushButton {\n"
                    "    color: white;\n"
                    "    border: none;\n"
                    "    border-radius: 8px;\n"
                    "    font-weight: bold;\n"
                    "    background: " + look.background + ";\n"
                    "    padding: " + look.padding + ";\n";
    if (look.min_height) sheet += QString("    min-height: ") + look.min_height + ";\n";
    sheet += QString("    font-size: ") + look.font_size + ";\n"
             "}\n"
             "QPushButton:hover {\n"
             "    background: " + look.hover_background + ";\n"
             "}\n"
             "QPushButton:pressed {\n"
             "    background: " + look.pressed_background + ";\n"
             "}";
    // Without this block a disabled button keeps the colours of the base rule and looks as if it
    // could be clicked.
    if (look.styles_disabled_state) {
        sheet += "\nQPushButton:disabled {\n"
                 "    background: #cfd8dc;\n"
                 "    color: #90a4ae;\n"
                 "}";
    }
    return sheet;
}

// Gives start and stop the same size, font and disabled look, so that only their three gradients
// differ.
ButtonLook run_button_look(QString background, QString hover, QString pressed) {
    return {std::move(background), "12px 20px", "40px", "12pt", std::move(hover), std::move(pressed), true};
}

}  // namespace

QString title_label_style() {
    return "QLabel {\n"
           "    color: #1976d2;\n"
           "    padding: 8px;\n"
           "    margin-bottom: 8px;\n"
           "    background-color: #e3f2fd;\n"
           "    border-radius: 10px;\n"
           "    font-weight: bold;\n"
           "    border: 2px solid #bbdefb;\n"
           "}";
}

QString key_field_style() { return text_input_style({"QLineEdit", "10px", "8px", nullptr}); }

QString task_box_style() { return text_input_style({"QTextEdit", "12px", "10px", "1.5"}); }

QString key_page_button_style() {
    return button_style({gradient("#42a5f5", "#1976d2"), "10px 14px", nullptr, "10pt", gradient("#64b5f6", "#2196f3"),
                         gradient("#1976d2", "#0d47a1"), false});
}

QString start_button_style() {
    return button_style(run_button_look(gradient("#42a5f5", "#1976d2"), gradient("#64b5f6", "#2196f3"),
                                        gradient("#1976d2", "#0d47a1")));
}

QString stop_button_style() {
    return button_style(run_button_look(gradient("#90caf9", "#42a5f5"), gradient("#bbdefb", "#64b5f6"),
                                        gradient("#42a5f5", "#1976d2")));
}

QString status_style(StatusStyle style) {
    struct Colours {
        const char* color;
        const char* background;
        const char* border;
    };
    // Blue has no test of its own: it is the last branch, so a new StatusStyle without a branch
    // here also shows as blue. For red the result is #d32f2f text on #ffebee with a #ffcdd2
    // border.
    Colours colours = style == StatusStyle::red      ? Colours{"#d32f2f", "#ffebee", "#ffcdd2"}
                      : style == StatusStyle::orange ? Colours{"#f57c00", "#fff3e0", "#ffe0b2"}
                      : style == StatusStyle::purple ? Colours{"#7b1fa2", "#f3e5f5", "#e1bee7"}
                      : style == StatusStyle::yellow ? Colours{"#8d6e00", "#fffde7", "#fff59d"}
                      : style == StatusStyle::grey   ? Colours{"#546e7a", "#eceff1", "#cfd8dc"}
                                                     : Colours{"#1976d2", "#e3f2fd", "#bbdefb"};
    return QString("QLabel {\n"
                   "    color: %1;\n"
                   "    background-color: %2;\n"
                   "    padding: 12px;\n"
                   "    border-radius: 8px;\n"
                   "    margin-top: 8px;\n"
                   "    font-weight: bold;\n"
                   "    border: 2px solid %3;\n"
                   "    font-size: 11pt;\n"
                   "}")
        .arg(colours.color, colours.background, colours.border);
}

// The QWidget selector matches subclasses too, so children of the widget given this sheet take the
// gradient unless their own sheet sets a background.
QString control_window_style() {
    return "QWidget {\n"
           "    background-color: #f0f8ff;\n"
           "    background: " + gradient("#f8fdff", "#e6f7ff") + ";\n"
           "}";
}

}  // namespace tenvik
