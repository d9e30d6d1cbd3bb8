#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// Asks where, proposing `fileName` in the documents folder, and writes the
// CSV bytes there (the old file stays whole until the new one is complete).
// The path written, or empty when the clerk cancelled or writing failed
// (which was reported).
QString SaveCsvAs(QWidget *parent, const QString &fileName, const QByteArray &bytes);
