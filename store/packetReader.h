#pragma once

#include "store/packet.h"
#include "store/rowStore.h"

#include <QByteArrayView>
#include <QString>

namespace store {

// A packet from file bytes. Throws StoreError with the reason when the
// bytes are not a data packet. With `rows`, the rows go there, packed as a
// table keeps them, and the packet's own row list stays empty.
Packet ReadPacket(QByteArrayView bytes, RowStore *rows = nullptr);

// Reads and parses a whole file. Throws StoreError naming the file.
Packet ReadPacketFile(const QString &path);

} // namespace store
