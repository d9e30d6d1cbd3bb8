/*
 * Lets the clerk pick a place for a CSV file, then writes the given bytes through QSaveFile, which
 * keeps them in a temporary file and puts it in place only on commit. A cancelled dialog gives an
 * empty path with no message, while a failed write shows the error and gives an empty path too.
 */
#include "dialogs/csvFile.h"

#include "dialogs/uMsgDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString SaveCsvAs(QWidget *parent, const QString &fileName, const QByteArray &bytes)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A missing or unset documents folder falls back to the home folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QFileDialog dialog(parent, u"Сохранить в CSV"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(u"Таблицы CSV (*.csv)"_s);
    dialog.setDefaultSuffix(u"csv"_s);
    // A full path makes the dialog open in that folder with the name already filled in.
    dialog.selectFile(QDir(folder).filePath(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    QSaveFile file(path);
    // The chain stops at the first failing step, so errorString() tells which one failed; without
    // commit the target file is not touched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        MsgError(QString(),
            u"Не удалось сохранить файл\r\n"_s + QDir::toNativeSeparators(path) + u"\r\n"_s
                + file.errorString());
        return {};
    }
    return path;
}
