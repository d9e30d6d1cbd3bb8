#include "platform/csv.h"

namespace platform {

namespace {

// What a spreadsheet would take for a formula when a cell begins with it:
// "=1+1", "+1", "-1+1", "@SUM(…)", and the tab and carriage return some
// programs skip before looking.
bool StartsAsFormula(const QString &cell)
{
    if (cell.isEmpty())
        return false;
    switch (cell.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

// The cell's text as the file holds it: no control characters but the
// line breaks, which quoting keeps in the cell; an apostrophe before a
// would-be formula, which spreadsheets take as "this is text" and do not
// show. A control character dropped from the front must not uncover one.
QByteArray CellBytes(const QString &cell)
{
    QString text;
    text.reserve(cell.size() + 1);
    for (const QChar c : cell) {
        if (c.unicode() >= 0x20 || c == u'\n' || c == u'\r')
            text += c;
    }
    if (StartsAsFormula(cell) || StartsAsFormula(text))
        text.prepend(u'\'');
    return text.toUtf8();
}

} // namespace

QByteArray CsvBytes(const QList<QStringList> &rows)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += ';';
            const QByteArray field = CellBytes(row[i]);
            if (field.contains(';') || field.contains('"') || field.contains('\n') || field.contains('\r')) {
                QByteArray quoted = field;
                quoted.replace("\"", "\"\"");
                out += '"' + quoted + '"';
            } else {
                out += field;
            }
        }
        out += "\r\n";
    }
    return out;
}

} // namespace platform
