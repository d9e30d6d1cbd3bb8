#pragma once

#include "store/packet.h"
#include "store/rowStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace store {

// The data file's bytes for a packet: declaration, two spaces, one line.
// Only visible rows, without states, when the change log is empty;
// every row version with its state otherwise.
QByteArray WritePacket(const PacketView &packet);

// A packet from file bytes. Throws StoreError with the reason when the
// bytes are not a data packet. With `rows`, the rows go there, packed as a
// table keeps them, and the packet's own row list stays empty.
Packet ReadPacket(QByteArrayView bytes, RowStore *rows = nullptr);

// Writes through a temporary file in the same folder that replaces the
// old file only when complete. Throws StoreError naming the file and the
// system's reason; the old file is then left as it was.
void WritePacketFile(const QString &path, const PacketView &packet);

// Reads and parses a whole file. Throws StoreError naming the file.
Packet ReadPacketFile(const QString &path);

} // namespace store
