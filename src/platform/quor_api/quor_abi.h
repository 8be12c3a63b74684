// The C interface between the client's binding and the bridge library
// libquor_api.so. The binding owns this contract; the library implements it.
//
// Every call is asynchronous: quor_api_call() returns at once and the library
// later posts the call's completion to `completion_port` through the post
// function registered with quor_api_set_post(). The post function may run on
// any thread of the library (or on the calling thread) and must copy `data`.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Changes whenever the calls or their argument packing change; the binding
// refuses a library that reports a different value.
#define QUOR_API_BINDING_FINGERPRINT 0x2F61C0A5

// Call numbers.
enum {
    QUOR_CALL_INIT = 1,           // no arguments
    QUOR_CALL_RESTART_SERVER = 4, // text pipe name, text frame channel (decimal)
    QUOR_CALL_SEND_MESSAGE = 5,   // bytes message
    QUOR_CALL_STOP_SERVER = 6,    // no arguments
};

// What a post carries.
enum {
    QUOR_POST_BYTES = 0,  // a frame on a frame channel
    QUOR_POST_TEXT = 1,   // an error on a frame channel
    QUOR_POST_DONE = 2,   // completion of a call without a value
    QUOR_POST_FAILED = 3, // completion of a call with the library's error text
};

typedef void (*QuorPostFn)(int64_t port, int32_t kind, const uint8_t* data, uint32_t length);

int32_t quor_api_binding_fingerprint(void);
void quor_api_set_post(QuorPostFn post);
// Arguments packed in order: a text or a byte array as a 32-bit little-endian
// length followed by its bytes.
void quor_api_call(int64_t completion_port, int32_t number, const uint8_t* args, uint32_t length);

#ifdef __cplusplus
}
#endif
