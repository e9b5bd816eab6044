// Native transfer (as transferred endpoint and as bridging side) and quelch.
#include <stdlib.h>
#include <string.h>

#include "iax_internal.h"

// The id is the frame's only element. A receiver running IaxHandleTransferFrame acts on TXCNT and
// TXACC only if this id equals its own and the frame comes from the announced address.
static int SendTransferId(IaxSession *s, int command) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendInt(&ied, IAX_IE_TRANSFER_ID, (uint32_t)s->transferid);
  return IaxSendCommandTransfer(s, IAX_FRAME_IAX, command, 0, ied.buf, ied.pos);
}

int IaxSendTransferConnect(IaxSession *s) { return SendTransferId(s, IAX_CMD_TXCNT); }
int IaxSendTransferAccept(IaxSession *s) { return SendTransferId(s, IAX_CMD_TXACC); }
int IaxSendTransferReject(IaxSession *s) { return SendTransferId(s, IAX_CMD_TXREJ); }

int IaxSendTransferReady(IaxSession *s) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendShort(&ied, IAX_IE_CALL_NUMBER, (uint16_t)s->callno);
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_TXREADY, 0, ied.buf, ied.pos, -1);
}

// Here callno is the remote call number of the other leg. The command goes out before the reset,
// because the reset overwrites s->peercallno with it. Address and sequence numbers stay as they
// are.
int IaxSendTransferRelease(IaxSession *s, int callno) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendShort(&ied, IAX_IE_CALL_NUMBER, (uint16_t)callno);
  int res = IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_TXREL, 0, ied.buf, ied.pos, -1);
  IaxResetSession(s, callno, 0, 1);
  return res;
}

// Timing, jitter history and receive state start afresh because they were measured against the old
// peer. A transferred endpoint passes switchaddr 1 and keepseq 0, which moves it to the new
// address and restarts numbering at 0. The bridging side passes 0 and 1, as it still talks to the
// same address.
void IaxResetSession(IaxSession *s, int peercallno, int switchaddr, int keepseq) {
  s->peercallno = peercallno;
  if (switchaddr) {
    // The copy must precede the memset, or the peer address would become all zeros.
    s->peeraddr = s->transfer;
    memset(&s->transfer, 0, sizeof(s->transfer));
    s->transferring = 0;
    s->bridgecallno = 0;
    s->musiconhold = 0;
    s->svoiceformat = -1;
    s->voiceformat = 0;
  }
  memset(&s->offset, 0, sizeof(s->offset));
  memset(&s->rxcore, 0, sizeof(s->rxcore));
  memset(s->history, 0, sizeof(s->history));
  s->history_head = 0;
  s->jitter = 0;
  if (!keepseq) {
    s->oseqno = 0;
    s->iseqno = 0;
    s->aseqno = 0;
  }
  s->last_ts = 0;
  s->lastsent = 0;
  s->pingtime = 30;
  IaxCancelRetransmissions(s);
}

int IaxTransfer(IaxSession *s, const char *number) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendStr(&ied, IAX_IE_CALLED_NUMBER, number);
  IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_TRANSFER, 0, ied.buf, ied.pos, -1);
  return 0;
}

int IaxStartBridgeTransfer(IaxSession *a, IaxSession *b) {
  if (!IaxSessionIsValid(a) || !IaxSessionIsValid(b)) return -1;
  int id = g_iax.transfer_id_seed++;
  // Ids stay within 1 to 32767 if the seed starts there: id 32767 is handed out, the seed becomes
  // 32768 and drops back to 1.
  if (g_iax.transfer_id_seed > 32767) g_iax.transfer_id_seed = 1;
  IaxIeBuffer ied_a, ied_b;
  ied_a.pos = 0;
  ied_b.pos = 0;
  // The two requests are crossed: a's peer is told where b's peer is, and the reverse, under one
  // shared id.
  IaxIeAppendAddr(&ied_a, IAX_IE_APPARENT_ADDRESS, &b->peeraddr);
  IaxIeAppendShort(&ied_a, IAX_IE_CALL_NUMBER, (uint16_t)b->peercallno);
  IaxIeAppendInt(&ied_a, IAX_IE_TRANSFER_ID, (uint32_t)id);
  IaxIeAppendAddr(&ied_b, IAX_IE_APPARENT_ADDRESS, &a->peeraddr);
  IaxIeAppendShort(&ied_b, IAX_IE_CALL_NUMBER, (uint16_t)a->peercallno);
  IaxIeAppendInt(&ied_b, IAX_IE_TRANSFER_ID, (uint32_t)id);

  a->transfer = b->peeraddr;
  b->transfer = a->peeraddr;
  a->transferid = b->transferid = id;
  a->transfercallno = a->peercallno;
  b->transfercallno = b->peercallno;
  a->transferring = b->transferring = 1;
  a->bridgecallno = b->callno;
  b->bridgecallno = a->callno;

  if (IaxSendCommand(a, IAX_FRAME_IAX, IAX_CMD_TXREQ, 0, ied_a.buf, ied_a.pos, -1) < 0)
    return -1;
  if (IaxSendCommand(b, IAX_FRAME_IAX, IAX_CMD_TXREQ, 0, ied_b.buf, ied_b.pos, -1) < 0)
    return -1;
  return 0;
}

// Runs once for each leg's TXREADY. The first leg is marked 3 and gets 0, since its partner is not
// there yet. The second finds the partner at 3, releases both and returns 1, so one event reports
// the whole transfer.
int IaxCompleteTransfer(IaxSession *s) {
  if (s->musiconhold) {
    s->musiconhold = 0;
    IaxUnquelch(s);
  }
  IaxResetSession(s, s->peercallno, 0, 1);
  s->transferring = 3;
  IaxSession *other = IaxFindSessionByCallno(s->bridgecallno);
  if (!other || other->callno != s->bridgecallno || other->transferring != 3) return 0;
  // Both numbers are read before either release, since the first release overwrites s->peercallno.
  // With 5 and 9, s ends up with 9 and other with 5; without the copies, other would get its own 9
  // back.
  int mine = s->peercallno;
  int theirs = other->peercallno;
  IaxSendTransferRelease(s, theirs);
  IaxSendTransferRelease(other, mine);
  return 1;
}

// Clearing the flag along with the send keeps a later cancel on the other leg from unquelching
// this session again.
static void UnquelchOnce(IaxSession *s) {
  s->musiconhold = 0;
  IaxSendCommandImmediate(s, IAX_FRAME_IAX, IAX_CMD_UNQUELCH, 0, nullptr, 0, s->iseqno);
}

void IaxCancelTransfer(IaxSession *s) {
  IaxSession *other = IaxFindSessionByCallno(s->bridgecallno);
  if (other && other->callno == s->bridgecallno && other->transferring && other->musiconhold)
    UnquelchOnce(other);
  if (s->musiconhold) UnquelchOnce(s);
  memset(&s->transfer, 0, sizeof(s->transfer));
  s->transferring = 0;
  s->bridgecallno = 0;
  s->musiconhold = 0;
}

// A non-null result is e itself, retyped for the caller to use; otherwise e is freed here and must
// not be touched. In s->transferring, 1 means requested, 2 accepted by the new peer, and 3 ready
// on the bridging side.
IaxEvent *IaxHandleTransferFrame(IaxSession *s, const IaxRxFrame *f, IaxEvent *e) {
  // TXCNT and TXACC count only from the announced address and with the announced id:
  // anyone else could otherwise pull the call's media to themselves.
  int genuine = s->transferring && !IaxAddressDiffers(f->sin, &s->transfer) &&
                e->ies.transferid == (uint32_t)s->transferid;
  switch (f->subclass) {
    case IAX_CMD_TXREQ:
      if (e->ies.apparent_addr) {
        // Port and address are copied raw, as both sides hold them in network order: bytes 11 D9
        // at offset 2 give port 4569. The family in the first two bytes is ignored and set to
        // AF_INET instead.
        const unsigned char *a = e->ies.apparent_addr;
        s->svoiceformat = -1;
        memset(&s->transfer, 0, sizeof(s->transfer));
        s->transfer.sin_family = AF_INET;
        memcpy(&s->transfer.sin_port, a + 2, 2);
        memcpy(&s->transfer.sin_addr, a + 4, 4);
        s->transfercallno = e->ies.callno;
        s->transferring = 1;
        s->transferid = (int)e->ies.transferid;
        IaxSendTransferConnect(s);
      }
      break;
    case IAX_CMD_TXCNT:
      if (genuine) {
        s->transfer = *f->sin;
        IaxSendTransferAccept(s);
      }
      break;
    case IAX_CMD_TXACC:
      if (genuine) {
        IaxCancelRetransmissions(s);
        s->transferring = 2;
        IaxSendTransferReady(s);
      }
      break;
    case IAX_CMD_TXREL:
      // Acknowledged before the reset, which replaces the peer's address, call number and sequence
      // numbers.
      IaxSendAck(s, f->ts, f->iseqno);
      if (s->transferring) {
        IaxResetSession(s, e->ies.callno, 1, 0);
        e->etype = IAX_EV_TRANSFER;
        return e;
      }
      // Outside a transfer there is nothing to release.
      break;
    case IAX_CMD_TXREADY:
      IaxSendAck(s, f->ts, f->iseqno);
      if (IaxCompleteTransfer(s)) {
        e->etype = IAX_EV_TXREADY;
        return e;
      }
      break;
    case IAX_CMD_TXREJ:
      IaxCancelTransfer(s);
      e->etype = IAX_EV_TXREJ;
      return e;
  }
  IaxFreeEvent(e);
  return nullptr;
}

int IaxQuelch(IaxSession *s) {
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_QUELCH, 0, nullptr, 0, -1);
}

int IaxUnquelch(IaxSession *s) {
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_UNQUELCH, 0, nullptr, 0, -1);
}

// Refuses with -1 if s->quelch is already set. The musiconhold flag is remembered so that
// IaxCompleteTransfer or IaxCancelTransfer can unquelch the peer later.
int IaxQuelchWithMusic(IaxSession *s, int musiconhold) {
  if (!IaxSessionIsValid(s) || s->quelch) return -1;
  IaxIeBuffer ied;
  ied.pos = 0;
  if (musiconhold) {
    IaxIeAppendEmpty(&ied, IAX_IE_HOLD_MUSIC);
    s->musiconhold = 1;
  }
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_QUELCH, 0, ied.buf, ied.pos, -1);
}
