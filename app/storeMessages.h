#pragma once

// The clerk's words for what the store reports: the Russian messages, their
// lines broken by "\r\n" as they fit the message box.

#include "store/backups.h"
#include "store/fileReports.h"
#include "store/startup.h"

#include <QString>

#include <optional>

// Why the program cannot start; empty when it started.
QString StoreMessage(const store::StartupResult &start);
// The question put when another copy holds the data folder (HeldByOther,
// HeldElsewhere): who holds it since when, and what can be done.
QString LockHeldQuestion(const store::StartupResult &start);
// The confirmation asked before a lock of another computer is taken over.
QString TakeOverQuestion(const std::optional<platform::LockHolder> &holder);
// Why a read-only copy cannot change anything: "только просмотр: базу изменяет ...".
QString ReadOnlyHint(const std::optional<platform::LockHolder> &holder);
// One thing the start wants the clerk to know.
QString StoreMessage(const store::StartNotice &notice);
// A change the journal could not take.
QString StoreMessage(const store::JournalFailure &failure);
// Why the close failed; empty when it did not.
QString StoreMessage(const store::CloseFailure &failure);
// One line on a copy of the data files the close could not make (the close
// itself went on); empty when there was none to make or it was made.
QString StoreMessage(const store::CopyOutcome &copy);
// The status bar's line while changes are in memory only; empty while every
// change is on the disk.
QString JournalStateLine(const std::optional<store::JournalFailure> &failure);
