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
// of 2048 bytes or more is read straight into its block. One pass reads at
// most BasicNetwork::kReadBudgetBytes. Sending: any
// thread appends frames to the queued buffer under the send lock; the socket
// thread swaps it with the sending buffer and writes that batch out, so the
// lock is never held during send. The pending write count of the table
// entry follows the bytes: +len+4 per frame, +89 per policy answer, -(n-1)
// when a batch of n bytes is taken and -1 when it is done, which keeps the
// socket in the write set until the last batch holding a frame is written.
#pragma once

#include "enginesrc/basicnetwork/basicnetworkhandler.h"
#include "enginesrc/common/memory/msgmem.h"
#include "enginesrc/common/platform/thread/mutex.h"

class TcpHandler : public BasicNetworkHandler {
public:
    // A growable byte buffer in message memory.
    struct MsgBuffItem {
        MsgMem* data = nullptr;
        int capacity = 0;
        int used = 0;

        // Grows to exactly n bytes, keeping the used bytes; false (and
        // unchanged) when no memory can be had.
        bool CheckSize(int n);
        // Replaces the block by one of n bytes without copying; the caller
        // empties the buffer. Unchanged when no memory can be had.
        void ReduceSize(int n);
        void Clear();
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

    void OnCanRead() override;
    void OnCanWrite() override;
    void OnClose() override;

    static constexpr int kInitialBufferSize = 2048;
    static constexpr int kReadChunkSize = 2048;
    // Buffer sizes are ints: nothing queued may pass this.
    static constexpr int kMaxQueuedBytes = 0x7FFFFFFF;
    // A sending buffer above this that a batch used less than kShrinkUse
    // of shrinks to kShrinkTo of its size, so one burst does not pin it.
    static constexpr int kShrinkAbove = 2 * 1024 * 1024;
    static constexpr double kShrinkUse = 0.3;
    static constexpr double kShrinkTo = 0.6;

    static const char kPolicyRequest[23];
    static const char kPolicyAnswer[89];

private:
    bool CheckCurBuffSize_locked(int need);
    // Feeds one received chunk; false when the connection was given up.
    bool Feed(const unsigned char* chunk, int r);
    void ResetReceive();
    void DeliverBody();
    // True when a receive of r bytes ended the read (a would-block wait, or
    // the connection given up and its error noted).
    bool RecvFailed(int r);

    MessageBlock m_block;
    int m_readPos;  // -4 .. -1 in the header, 0 .. length - 1 in the body
    MsgBuffItem m_sending;  // socket thread only
    MsgBuffItem m_queued;   // under m_sendLock
    Mutex m_sendLock;
    int m_sent;  // bytes of m_sending already written
    int m_maxMessageSize;
};
