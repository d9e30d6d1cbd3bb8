#include "platform/csv.h"

namespace platform {

QByteArray CsvBytes(const QList<QStringList> &rows)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += ';';
            const QByteArray field = row[i].toUtf8();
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
