/*
 * Converts between numbers and the text of edit boxes: both float directions share one locale
 * setup, so text written by FloatText reads back under the same default locale, while integers
 * bypass the locale.
 */
#include "engine3d/editor/editnumbers.h"

#include "platform/base/pascal.h"

#include <QLocale>

#include <cmath>

namespace {

// The current default locale without thousands separators either way.
QLocale NumberLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

}  // namespace

QString FloatText(double value) {
    return NumberLocale().toString(value, 'g', 15);
}

QString IntText(std::int64_t value) {
    return QString::number(value);
}

double TextToFloat(const QString& text) {
    bool ok = false;
    const double value = NumberLocale().toDouble(text.trimmed(), &ok);
    // The finite check also turns away text that parses as infinity or NaN.
    if (!ok || !std::isfinite(value))
        throw EConvertError("'" + text.toStdString() + "' is not a valid floating point value");
    return value;
}

std::int32_t TextToInt(const QString& text) {
    return StrToInt(text.toStdString());
}
