// Entry points for the capture-stream decoders.
#include "pxkt.h"

extern "C" {

int32_t PXKT_ACI_Convert(const uint8_t* stream, uint32_t length, AciConvertResult* result) {
  (void)stream;
  (void)length;
  (void)result;
  return PxktResult::kOk;
}

int32_t PXKT_Talvik2_ExtractPayload(const uint8_t* stream, uint32_t length,
                                    TalvikPayloadResult* result) {
  (void)stream;
  (void)length;
  (void)result;
  return PxktResult::kOk;
}

}  // extern "C"
