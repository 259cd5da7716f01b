// The audio engine's latency for SDL's WASAPI driver. SDL keeps its IAudioClient to itself, so a
// client of our own is set up on the same endpoint (the default render device in the console role,
// as SDL picks it) in the same way (shared mode, the mix format at the music's rate, buffer left to
// the engine), asked, and let go unstarted. Its answers hold for SDL's stream too: the engine gives
// every such stream the same latency and period. They do not change while the device lives, so the
// figure is noted once. Other drivers (DirectSound, winmm) say nothing: the two-callback rule holds.
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include <string>

#include "backends.h"
#include "serverlatency.h"

namespace {

template <typename T>
void release(T*& p) {
    if (p != nullptr) p->Release();
    p = nullptr;
}

struct Answer {
    REFERENCE_TIME streamLatency = 0;  // 100 ns units
    REFERENCE_TIME period = 0;
};

bool askEngine(Answer* answer) {
    IMMDeviceEnumerator* devices = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    WAVEFORMATEX* format = nullptr;
    bool ok = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                         __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices))) &&
              SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
              SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                         reinterpret_cast<void**>(&client))) &&
              SUCCEEDED(client->GetMixFormat(&format));
    if (ok) {
        // SDL lets the engine resample to the mix rate where the rates differ, and so do we.
        DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
        if (format->nSamplesPerSec != musicSampleRate) {
            flags |= AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
            format->nSamplesPerSec = musicSampleRate;
            format->nAvgBytesPerSec = musicSampleRate * format->nBlockAlign;
        }
        ok = SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, 0, 0, format, nullptr)) &&
             SUCCEEDED(client->GetStreamLatency(&answer->streamLatency)) &&
             SUCCEEDED(client->GetDevicePeriod(&answer->period, nullptr)) && answer->period > 0;
    }
    if (format != nullptr) CoTaskMemFree(format);
    release(client);
    release(device);
    release(devices);
    return ok;
}

}  // namespace

// What lies ahead of a callback's sound, for SDL 2.26's WASAPI driver: SDL feeds the engine one
// device period at a time, each time the engine's event finds no more than a period still queued,
// and calls us back when the sound it holds falls short of a period. So at the callback a period
// or less is queued in the engine's buffer (the middle: half a period) and less than a period waits
// in SDL (half a period), and the engine's own latency follows.
bool serverLatencyWatch(const char* driver, ServerLatencyNote note) {
    if (driver == nullptr || std::string(driver) != "wasapi") return false;
    // SDL has set COM up on this thread already, in its own apartment model: that one stands.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Answer answer;
    const bool ok = askEngine(&answer);
    if (SUCCEEDED(com)) CoUninitialize();
    if (!ok) return false;
    note(static_cast<uint64_t>((answer.streamLatency + answer.period) / 10));
    return true;
}

void serverLatencyStop() {}
