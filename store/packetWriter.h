#pragma once

#include "platform/durableFile.h"
#include "store/packet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace store {

// The data file's bytes for a packet: declaration, two spaces, one line.
// Only visible rows, without states, when the change log is empty;
// every row version with its state otherwise.
QByteArray WritePacket(const PacketView &packet);

// Shown each piece of a file's bytes, in order, on the thread that writes
// them, before it is written (a hash of the file, say); must not throw.
using PieceObserver = std::function<void(QByteArrayView)>;

// The same bytes written into an opened file in pieces of about a
// megabyte: a second thread writes each piece (and shows it to `seen`)
// while the next is made, so that the save costs the slower of the two,
// not their sum. Returns the write's failure; throws StoreError when the
// bytes cannot be made. Either way the file is then discarded; on success
// it is left for complete() and replace().
platform::FileError StreamPacket(
    const PacketView &packet, platform::DurableFileWriter &file, const PieceObserver &seen = {});

// Writes through a temporary file in the same folder, streamed as
// StreamPacket does, that replaces the old file only when complete. Throws StoreError naming the file and the
// system's reason; the old file is then left as it was.
void WritePacketFile(const QString &path, const PacketView &packet);

} // namespace store
