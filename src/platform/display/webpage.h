// The contract between the browser build and its page (web/page.js), written once here, beside the
// display that hands it over (the audio back end and the page's program call the page too). The page
// keeps no numbers of its own: when the display starts, the program hands it the tables below as one
// object (pageContract), and the page reads every event type, field order, key code, modifier and
// mouse button from it.
//
// The page offers these methods as Module.page; each is called by the part of the program named:
//   useContract(contract)   display: the tables below; the page checks it has every method named
//   canvas()                display: the canvas the show is drawn on, or null when there is none
//   refreshRate()           display: the animation frames' rate, frames a second
//   openSelector(caption, windowedDefault)   display: the two buttons, waiting for a click
//   focusSelector(windowed) display: the keyboard focus on one button
//   setCaption(text)        display: the page's title
//   openScreen(width, height)   display: the canvas in place of the selector
//   showFrame(rgba, width, height, waitForRefresh)   display: a frame on the canvas; a promise that
//                           settles at the next animation frame, or as soon as the browser has run
//   sleep(milliseconds)     display: a promise that settles then
//   takeEvent()             display: the next queued event as its fields in pageEventFields' order
//                           (32-bit integers), or null
//   messageBox(text, caption)   display: an alert
//   closeScreen()           display: the show's screen is gone
//   audioContext(sampleRate)    audio: the page's Web Audio context, made at that rate the first time
//   reportFrame(frame)      test mode: a frame's number, hash, scene, time and position
//   ended(status)           the show has run to its end with this status
#pragma once

#include <cstdint>
#include <string>

// The events the page queues for the display.
enum class PageEventType : int32_t { character = 1, keyDown, keyUp, mouse, choice, hidden, shown };

// The fields of a queued event, in the order takeEvent gives them.
enum PageEventField : int32_t {
    pageFieldType,
    pageFieldCharacter,
    pageFieldKey,
    pageFieldModifiers,
    pageFieldRepeat,
    pageFieldX,
    pageFieldY,
    pageFieldClientWidth,
    pageFieldClientHeight,
    pageFieldButtons,
    pageFieldWindowed,
    pageFieldCount,
};

// The tables as a JSON object: {methods, events, fields, keys (by KeyboardEvent.code), controlCharacters
// (by key code), modifiers, buttons}.
std::string pageContract();
