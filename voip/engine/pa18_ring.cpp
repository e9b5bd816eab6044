/*
 * Hands each classic ring call to the current library's ring buffer, which counts in elements;
 * RingBuffer_Init makes an element one byte, so its counts are bytes, as the classic calls expect.
 */
#include "pa18.h"

namespace pa18 {

long RingBuffer_Init(RingBuffer *rbuf, long numBytes, void *dataPtr) {
  return PaUtil_InitializeRingBuffer(rbuf, 1, numBytes, dataPtr);
}
void RingBuffer_Flush(RingBuffer *rbuf) { PaUtil_FlushRingBuffer(rbuf); }
long RingBuffer_GetWriteAvailable(RingBuffer *rbuf) {
  return PaUtil_GetRingBufferWriteAvailable(rbuf);
}
long RingBuffer_GetReadAvailable(RingBuffer *rbuf) {
  return PaUtil_GetRingBufferReadAvailable(rbuf);
}
long RingBuffer_Write(RingBuffer *rbuf, const void *data, long numBytes) {
  return PaUtil_WriteRingBuffer(rbuf, data, numBytes);
}
long RingBuffer_Read(RingBuffer *rbuf, void *data, long numBytes) {
  return PaUtil_ReadRingBuffer(rbuf, data, numBytes);
}

}  // namespace pa18
