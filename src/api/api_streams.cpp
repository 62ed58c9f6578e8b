// Entry points for the capture-stream decoders.
#include "pxkt.h"
#include "streams/aci_stream.h"
#include "streams/talvik_payload.h"

extern "C" {

// kOk says only that result was given and the decoder ran; what it made of the stream has to be
// read from result.
int32_t PXKT_ACI_Convert(const uint8_t* stream, uint32_t length, AciConvertResult* result) {
  if (result == nullptr) return PxktResult::kErrNullArgument;
  pxkt::ConvertAciStream(stream, length, *result);
  return PxktResult::kOk;
}

// As in PXKT_ACI_Convert, kOk does not report whether a payload was found.
int32_t PXKT_Talvik2_ExtractPayload(const uint8_t* stream, uint32_t length,
                                    TalvikPayloadResult* result) {
  if (result == nullptr) return PxktResult::kErrNullArgument;
  pxkt::ExtractTalvikPayload(stream, length, *result);
  return PxktResult::kOk;
}

}  // extern "C"
