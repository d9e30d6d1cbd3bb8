#pragma once

#include "store/packet.h"

#include <QByteArray>
#include <QString>

namespace store {

// The data file's bytes for a packet: declaration, two spaces, one line.
// Only visible rows, without states, when the change log is empty;
// every row version with its state otherwise.
QByteArray WritePacket(const PacketView &packet);

// Writes through a temporary file in the same folder that replaces the
// old file only when complete. Throws StoreError naming the file and the
// system's reason; the old file is then left as it was.
void WritePacketFile(const QString &path, const PacketView &packet);

} // namespace store
