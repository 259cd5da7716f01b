// i2aLoadSized on any bytes: the first four are the byte budget, the rest the stream. Besides the
// object's content (i2acheck.h): a budget of 0 and only that gives polylineCount -1, and every
// record read, counted or not, started inside the budget.
#include "i2acheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(uint32_t)) {
        return 0;
    }
    const uint32_t budget = readU32(data);
    const uint8_t* stream = data + sizeof(uint32_t);
    const size_t streamSize = size - sizeof(uint32_t);
    LineObject* object = i2aLoadSized(stream, budget, streamSize);
    fuzzCheck(object != nullptr, "no object");
    const size_t notCounted = checkLineObject(object, stream, streamSize);
    fuzzCheck((object->polylineCount == -1) == (budget == 0), "polylineCount -1 without budget 0");
    fuzzCheck(object->polylineCount == -1 || notCounted < budget, "a record read past the budget");
    i2aRelease(object);
    return 0;
}
