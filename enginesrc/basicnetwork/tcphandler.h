// TcpHandler: one non-blocking TCP connection of the socket thread's table.
//
// Frames, both directions:
//
//   +----------------------+------------------+
//   | body length N (u32   | body (N bytes)   |
//   | little-endian, read  |                  |
//   | as signed)           |                  |
//   +----------------------+------------------+
//   0                      4                  4 + N
//
// A received length outside 0 .. maximum message size ends the connection
// (error text "flash"), unless the chunk it came in starts with the socket
// policy request "<policy-file-request/>" and its zero byte: that is answered
// with the 89-byte cross-domain policy (raw, no length) and the stream goes
// on after the request's 23 bytes.
//
// Receiving reads chunks of 2048 bytes and copies each body once, into a
// block of its exact length that a receive job then owns; the rest of a body
// of 2048 bytes or more is read straight into its block; the process keeps
// one block of each large class a body came from, so that the class's chunk
// stays mapped while bodies come and go. One pass reads at most
// BasicNetwork::kReadBudgetBytes. Sending: any thread copies frames
// once, under the send lock, into a queue of fixed 16 KiB blocks (a frame may
// span blocks); the socket thread takes the whole queue in one swap and
// writes it with scatter sends, so the lock is never held during send and
// no byte is copied again, however much is queued. Written blocks are kept
// for reuse, as many as were in use at once (queued and being written) at
// the peak of the last kSparePeakWindowMs (kSpareBlocks to kMaxSpareBlocks);
// the rest go back to message memory. A connection that closes leaves its
// blocks to the next one in a reserve of the process (kMaxSpareBlocks at
// most). The
// pending write count of the table entry follows the bytes: +len+4 per
// frame, +89 per policy answer, -(n-1) when a batch of n bytes is taken and
// -1 when it is done, which keeps the socket in the write set until the last
// batch holding a frame is written.
#pragma once

#include <chrono>
#include <vector>

#include "enginesrc/basicnetwork/basicnetworkhandler.h"
#include "enginesrc/common/memory/msgmem.h"
#include "enginesrc/common/platform/thread/mutex.h"

class TcpHandler : public BasicNetworkHandler {
public:
    // One block of the send queue: kSendBlockSize bytes of message memory,
    // the first `used` of them queued.
    struct SendBlock {
        MsgMem* data;
        int used;
    };

    // The body length field of the frame being received; its header bytes
    // are written straight into it.
    struct LinkLayer {
        int length;
    };
    struct MessageBlock {
        MsgMem* body;
        LinkLayer link;
    };

    TcpHandler(int socket, int maxMessageSize);
    ~TcpHandler() override;

    // Appends one frame to the queued buffer; any thread. False when the
    // frame does not fit in memory or in a 31-bit buffer. Reached through
    // BasicNetwork::SendPackage, which also counts the bytes.
    bool SendPackage(const char* data, unsigned int len);
    // Queues the policy answer and registers its 89 bytes for writing.
    void SendFlashPolicy();

    // Gives the blocks closed connections left for the next ones, and the
    // blocks that keep the large body classes mapped, back to message
    // memory: for low memory, and for checks that need every block to come
    // from it.
    static void ReleaseReserve();
    // Blocks in that reserve now.
    static size_t ReservedBlocks();

    void OnCanRead() override;
    void OnCanWrite() override;
    void OnClose() override;

    static constexpr int kReadChunkSize = 2048;
    // Send queue blocks: small enough that a client sending little holds
    // little, large enough that a 64 KiB frame takes a handful.
    static constexpr int kSendBlockSize = 16384;
    // Written blocks kept for the next frames: at least 1 MiB, and as many
    // as the connection had in use at once lately, up to 16 MiB. A stream
    // of large sends then reuses memory already mapped: a block given back
    // can take its whole chunk back to the heap, and the heap its pages
    // back to the system, so the next burst pays a page fault for every
    // 4 KiB it queues. A burst's blocks are given back once a whole window
    // has gone by without one as large.
    static constexpr size_t kSpareBlocks = 64;
    static constexpr size_t kMaxSpareBlocks = 1024;
    static constexpr int kSparePeakWindowMs = 1000;
    // Blocks handed to one send call (1 MiB), within the system's limit.
    static constexpr int kSendPieces = 64;
    // The pending count is an int: nothing queued may pass this.
    static constexpr int kMaxQueuedBytes = 0x7FFFFFFF;

    static const char kPolicyRequest[23];
    static const char kPolicyAnswer[89];

private:
    // Appends n bytes to the queue, all or (no memory) none.
    bool Append_locked(const void* bytes, int n);
    // Gives written blocks back: to the spares up to m_spareLimit, the rest
    // to message memory.
    void Recycle_locked(std::vector<SendBlock>* blocks);
    // Follows the blocks in use and trims the spares to the limit; called
    // before a written batch is recycled.
    void KeepSparesForPeak_locked();
    // Moves up to n blocks from the process's reserve to the spares.
    void TakeReserved_locked(size_t n);
    static void MoveOrFree(std::vector<MsgMem*>* blocks, MsgMem* block);
    // Keeps a block of the body's class, when large, for the process.
    static void KeepClassMapped(const MsgMem* body);
    // Frees the queued blocks from `index` on (a frame that found no memory).
    void DropFrom_locked(size_t index);
    void FreeAllBlocks();
    // Feeds one received chunk; false when the connection was given up.
    bool Feed(const unsigned char* chunk, int r);
    void ResetReceive();
    void DeliverBody();
    // True when a receive of r bytes ended the read (a would-block wait, or
    // the connection given up and its error noted).
    bool RecvFailed(int r);

    MessageBlock m_block;
    int m_readPos;  // -4 .. -1 in the header, 0 .. length - 1 in the body
    std::vector<SendBlock> m_queued;  // under m_sendLock
    long long m_queuedBytes;          // under m_sendLock
    std::vector<MsgMem*> m_spare;     // under m_sendLock
    size_t m_spareLimit;              // under m_sendLock
    // Most blocks in use at once since m_peakSince, and the blocks of the
    // batch being written; under m_sendLock.
    size_t m_peakBlocks;
    size_t m_sendingBlocks;
    std::chrono::steady_clock::time_point m_peakSince;
    Mutex m_sendLock;
    // The batch being written, socket thread only: blocks before
    // m_sendIndex are out, and m_sendOffset bytes of the one at it.
    std::vector<SendBlock> m_sending;
    size_t m_sendIndex;
    int m_sendOffset;
    int m_maxMessageSize;
};
