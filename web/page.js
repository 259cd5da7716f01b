// The page around the show: loads the program and the media with a progress bar, runs the show in a
// fresh module each time it is played, and is the show's display (webdisplay.cpp) and sound
// (webaudio.cpp) on the browser's side: the selector's buttons, the canvas, the keyboard, the
// console panel, fullscreen, and the audio context. What the program calls here and every number the
// two sides share (event types and fields, key codes, modifiers, mouse buttons) are the page contract
// of src/platform/display/webpage.h, which the program hands over when its display starts.
//
// The address's query is the show's command line: index.html?start=300&mute runs
// `ombix --start 300 --mute`; ?test&step=17640 is the test mode (stepped clock, frame hashes).
// Whatever stops the show (a bad address, a media block that is not the program's, a failure on the
// way) puts the failure card up with the reason in one line.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $("screen");
  const context2d = canvas.getContext("2d", { alpha: false });
  const consoleBox = $("console");
  const maxConsoleLines = 400;

  // What the tests and a curious viewer can read: the page's state, the console lines, and in the
  // test mode one record per frame.
  const ombix = (window.ombix = { state: "loading", lines: [], frames: [], status: null, runs: 0, shown: 0 });

  function setState(state) {
    ombix.state = state;
    document.body.dataset.state = state;
  }

  function commandLine() {
    const args = [];
    for (const [key, value] of new URLSearchParams(location.search)) {
      args.push("--" + key);
      if (value !== "") args.push(value);
    }
    return args;
  }

  // The console panel: the show's standard output and error, the newest line at the bottom and in
  // sight, also when the panel changes size (fullscreen, a turned phone).
  function printLine(text, isError) {
    ombix.lines.push(text);
    if (isError && current) current.lastError = text;
    const line = document.createElement("div");
    line.textContent = text;
    if (isError) line.className = "error";
    consoleBox.append(line);
    while (consoleBox.childElementCount > maxConsoleLines) consoleBox.firstElementChild.remove();
    consoleBox.scrollTop = consoleBox.scrollHeight;
    (isError ? console.warn : console.log)(text);
  }
  new ResizeObserver(() => { consoleBox.scrollTop = consoleBox.scrollHeight; }).observe(consoleBox);

  $("console-toggle").addEventListener("click", (e) => {
    const hide = !consoleBox.hidden;
    consoleBox.hidden = hide;
    document.body.dataset.console = hide ? "hidden" : "shown";
    if (current && current.screenOpen) e.currentTarget.blur();
    e.currentTarget.textContent = hide ? "Show console" : "Hide console";
    e.currentTarget.setAttribute("aria-expanded", String(!hide));
  });

  // Fullscreen: the whole page, so that the console panel stays at hand. Only inside a gesture of
  // the user (a click or a key) may a page ask for it. Escape is kept for the show where the
  // browser allows it (holding it still leaves fullscreen).
  function enterFullscreen() {
    const root = document.documentElement;
    if (document.fullscreenElement || !root.requestFullscreen) return;
    root.requestFullscreen().then(() => {
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(["Escape"]).catch(() => {});
    }).catch(() => {});
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else enterFullscreen();
  }

  $("fullscreen-toggle").addEventListener("click", (e) => {
    toggleFullscreen();
    // The keys go on reaching the show, not this button.
    if (current && current.screenOpen) e.currentTarget.blur();
  });

  // The audio context is the page's, shared by every run. The program asks for it at the music's rate
  // when its audio opens, before the first click (where it waits, suspended); any gesture of the
  // user resumes it.
  let audio = null;
  function audioContext(sampleRate) {
    if (audio) return audio;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    try {
      audio = new Context({ sampleRate });
    } catch (e) {
      try {
        audio = new Context();
      } catch (e2) {
        return null;
      }
    }
    return audio;
  }

  function resumeAudio() {
    if (audio && audio.state !== "running" && audio.state !== "closed") audio.resume().catch(() => {});
  }

  // Lets the browser handle what is pending, then goes on: sooner than a timer, which browsers
  // hold back to 4 ms once timers nest.
  const soon = (() => {
    const channel = new MessageChannel();
    const waiting = [];
    channel.port1.onmessage = () => waiting.shift()();
    return () => new Promise((resolve) => {
      waiting.push(resolve);
      channel.port2.postMessage(0);
    });
  })();

  // The refresh rate, as the animation frames come.
  let refreshRate = 60;
  (() => {
    const stamps = [];
    const sample = (t) => {
      stamps.push(t);
      if (stamps.length < 31) {
        requestAnimationFrame(sample);
        return;
      }
      const intervals = stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b);
      const median = intervals[intervals.length >> 1];
      if (median > 0) refreshRate = Math.max(1, Math.round(1000 / median));
    };
    requestAnimationFrame(sample);
  })();

  const image = context2d.createImageData(canvas.width, canvas.height);
  let frameWait = null;  // the present waiting for an animation frame: its resolve

  // The display's side of one run of the show.
  function makeDisplay(run) {
    const page = {
      useContract(contract) {
        const missing = contract.methods.filter((name) => typeof page[name] !== "function");
        if (missing.length) throw new Error("the page lacks " + missing.join(", "));
        run.contract = contract;
      },

      canvas: () => canvas,
      audioContext,
      refreshRate: () => refreshRate,

      openSelector(caption, windowedDefault) {
        document.title = caption;
        run.selectorOpen = true;
        if (run.choice !== null) {
          // Played again: the click on "Play again" chose as before.
          run.events.push({ type: run.contract.events.choice, windowed: run.choice === "windowed" });
          return;
        }
        $("loading").hidden = true;
        $("selector").hidden = false;
        setState("selector");
        $(windowedDefault ? "windowed-mode" : "fullscreen-mode").focus();
      },

      focusSelector(windowed) {
        $(windowed ? "windowed-mode" : "fullscreen-mode").focus();
      },

      setCaption(text) {
        document.title = text;
      },

      openScreen(width, height) {
        run.selectorOpen = false;
        run.screenOpen = true;
        $("loading").hidden = true;
        $("selector").hidden = true;
        $("ended").hidden = true;
        $("skip").hidden = false;
        canvas.width = width;
        canvas.height = height;
        canvas.hidden = false;
        setState("playing");
      },

      showFrame(pixels, width, height, waitForRefresh) {
        const frame = image.width === width && image.height === height ? image : context2d.createImageData(width, height);
        frame.data.set(pixels);
        const draw = () => {
          context2d.putImageData(frame, 0, 0);
          ombix.shown += 1;
        };
        if (!waitForRefresh || document.hidden) {
          draw();
          return soon();
        }
        return new Promise((resolve) => {
          frameWait = () => {
            frameWait = null;
            draw();
            resolve();
          };
          requestAnimationFrame(() => frameWait && frameWait());
        });
      },

      sleep(milliseconds) {
        return new Promise((resolve) => setTimeout(resolve, milliseconds));
      },

      // The event's fields as the contract orders them.
      takeEvent() {
        const e = run.events.shift();
        return e ? run.contract.fields.map((name) => Number(e[name] || 0)) : null;
      },

      // The show's message box is the failure card, which comes up when the show ends.
      messageBox(text) {
        run.reason = text;
      },

      closeScreen() {
        run.screenOpen = false;
      },

      reportFrame(frame) {
        ombix.frames.push(frame);
      },

      ended(status) {
        ended(run, status);
      },
    };
    return page;
  }

  // The show's code for a key, by the browser's name for it; 0 for a key the show does not know.
  function keyCode(contract, e) {
    return Object.prototype.hasOwnProperty.call(contract.keys, e.code) ? contract.keys[e.code] : 0;
  }

  function modifiers(contract, e) {
    const m = contract.modifiers;
    return (e.shiftKey ? m.shift : 0) | (e.ctrlKey ? m.control : 0) | (e.altKey ? m.alt : 0);
  }

  // The character a key types, as one byte; 0 when it types none (or one beyond Latin-1).
  function typedCharacter(contract, e, key) {
    if (e.ctrlKey || e.metaKey) return 0;
    const control = contract.controlCharacters[key];
    if (control) return e.altKey ? 0 : control;
    if (e.key && [...e.key].length === 1) {
      const c = e.key.codePointAt(0);
      if (c >= 32 && c < 256) return c;
    }
    return 0;
  }

  let current = null;  // the run whose show is on

  function isFullscreenKey(e) {
    return e.code === "F11" || ((e.code === "Enter" || e.code === "NumpadEnter") && e.altKey);
  }

  window.addEventListener("keydown", (e) => {
    resumeAudio();
    if (isFullscreenKey(e)) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    // The selector is the page's buttons: Tab, Return and Space work on them as on any button, and
    // the arrows move between them as in the program's selector.
    if (current && current.selectorOpen && (e.code === "ArrowLeft" || e.code === "ArrowRight")) {
      e.preventDefault();
      $(e.code === "ArrowLeft" ? "fullscreen-mode" : "windowed-mode").focus();
      return;
    }
    if (!current || !current.screenOpen) return;
    if (e.metaKey || (e.ctrlKey && !e.altKey)) return;  // the browser's own shortcuts
    const contract = current.contract;
    const key = keyCode(contract, e);
    if (key === 0) return;
    e.preventDefault();
    current.events.push({ type: contract.events.keyDown, key, modifiers: modifiers(contract, e), repeat: e.repeat });
    const character = typedCharacter(contract, e, key);
    if (character !== 0) current.events.push({ type: contract.events.character, character });
  });

  window.addEventListener("keyup", (e) => {
    if (!current || !current.screenOpen) return;
    const contract = current.contract;
    const key = keyCode(contract, e);
    if (key === 0) return;
    current.events.push({ type: contract.events.keyUp, key, modifiers: modifiers(contract, e) });
  });

  // A key pressed without a keyboard (a tap, the Skip button): down, the character it types, up.
  function pressKey(code, text) {
    if (!current || !current.screenOpen) return;
    const contract = current.contract;
    const key = contract.keys[code];
    const character = contract.controlCharacters[key] || (text ? text.codePointAt(0) : 0);
    current.events.push({ type: contract.events.keyDown, key, modifiers: 0, repeat: false });
    if (character) current.events.push({ type: contract.events.character, character });
    current.events.push({ type: contract.events.keyUp, key, modifiers: 0 });
  }

  // A tap (or a click) on the picture is a key: the music time in the console, as any key prints it.
  canvas.addEventListener("click", () => pressKey("Space", " "));
  $("skip").addEventListener("click", (e) => {
    e.currentTarget.blur();
    pressKey("Escape");
  });

  // The mouse over the picture; moves with the same buttons held make one event.
  function mouseEvent(e) {
    if (!current || !current.screenOpen) return;
    const { events, buttons: b } = current.contract;
    const box = canvas.getBoundingClientRect();
    // The browser's bits: 1 the primary button, 2 the secondary, 4 the middle one.
    const buttons = (e.buttons & 1 ? b.left : 0) | (e.buttons & 2 ? b.right : 0) | (e.buttons & 4 ? b.middle : 0);
    const event = {
      type: events.mouse, x: Math.floor(e.clientX - box.left), y: Math.floor(e.clientY - box.top),
      clientWidth: Math.round(box.width), clientHeight: Math.round(box.height), buttons,
    };
    const last = current.events[current.events.length - 1];
    if (e.type === "mousemove" && last && last.type === events.mouse && last.buttons === buttons) {
      current.events[current.events.length - 1] = event;
    } else {
      current.events.push(event);
    }
  }
  for (const type of ["mousemove", "mousedown", "mouseup"]) canvas.addEventListener(type, mouseEvent);
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  window.addEventListener("pointerdown", resumeAudio);

  // Nobody sees a hidden page: the show draws a few frames a second and no animation frame comes,
  // so a present waiting for one goes on at once.
  document.addEventListener("visibilitychange", () => {
    if (document.hidden && frameWait) setTimeout(() => frameWait && frameWait(), 0);
    if (!document.hidden) resumeAudio();
    if (current && current.screenOpen) {
      const { events } = current.contract;
      current.events.push({ type: document.hidden ? events.hidden : events.shown });
    }
  });

  // A failure the show's own code did not report (a trap in the program) ends the run with a line.
  function unexpected(error) {
    if (!current || (error && error.name === "ExitStatus")) return;
    printLine("The show stopped: " + (error && error.stack ? error.stack : error), true);
    current.reason = String((error && error.message) || error);
    ended(current, -1);
  }
  window.addEventListener("error", (e) => unexpected(e.error || e.message));
  window.addEventListener("unhandledrejection", (e) => unexpected(e.reason));

  // The selector's buttons, and "Play again" (which chooses as the last run did).
  let lastChoice = null;
  function choose(choice) {
    resumeAudio();
    if (choice === "fullscreen") enterFullscreen();
    if (current && current.selectorOpen) {
      $("selector").hidden = true;
      lastChoice = choice;
      current.events.push({ type: current.contract.events.choice, windowed: choice === "windowed" });
    }
  }
  $("fullscreen-mode").addEventListener("click", () => choose("fullscreen"));
  $("windowed-mode").addEventListener("click", () => choose("windowed"));

  $("play-again").addEventListener("click", () => {
    resumeAudio();
    if (lastChoice === "fullscreen") enterFullscreen();
    $("ended").hidden = true;
    start(lastChoice);
  });

  // The program and the media arrive once; each run makes a fresh module from them.
  let compiled = null;
  let media = null;

  async function fetchWithProgress(url, onProgress) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    const total = Number(response.headers.get("Content-Length")) || 0;
    if (!response.body || !total) return new Uint8Array(await response.arrayBuffer());
    const bytes = new Uint8Array(total);
    const reader = response.body.getReader();
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      bytes.set(value.subarray(0, Math.max(0, Math.min(value.length, total - received))), received);
      received += value.length;
      onProgress(Math.min(1, received / total));
    }
    if (received !== total) throw new Error(url + ": " + received + " of " + total + " bytes arrived");
    return bytes;
  }

  async function load() {
    const progress = $("progress");
    const shares = { wasm: 0, media: 0 };
    const show = () => { progress.value = 0.15 * shares.wasm + 0.85 * shares.media; };
    const program = fetchWithProgress("ombix.wasm", (p) => { shares.wasm = p; show(); })
      .then((bytes) => WebAssembly.compile(bytes));
    const block = fetchWithProgress("media.bin", (p) => { shares.media = p; show(); });
    [compiled, media] = await Promise.all([program, block]);
  }

  // The failure card in place of every other: a title, the reason in one line, and what else helps.
  function showFailure(title, reason, more) {
    for (const id of ["loading", "selector", "ended"]) $(id).hidden = true;
    $("skip").hidden = true;
    $("failed-title").textContent = title;
    $("failed-text").textContent = reason;
    $("failed-more").hidden = !more;
    $("failed-more").replaceChildren(...(more || []));
    // The options of the address are the likeliest cause: the page without them is one click away.
    $("failed-plain").hidden = location.search === "" || location.protocol === "file:";
    $("failed").hidden = false;
    setState("failed");
    document.title = "ombix";
  }

  function ended(run, status) {
    if (run !== current) return;
    current = null;
    ombix.status = status;
    if (status !== 0) {
      // The show says why it stops on its standard error (or in its message box) before it ends.
      ombix.reason = run.reason || run.lastError || "The show ended with status " + status + ".";
      showFailure("The show stopped", ombix.reason);
      return;
    }
    setState("ended");
    document.title = "ombix";
    $("selector").hidden = true;
    $("skip").hidden = true;
    $("ended-text").textContent = "The show has ended.";
    $("ended").hidden = false;
    $("play-again").focus();
  }

  async function start(choice) {
    const run = { events: [], contract: null, selectorOpen: false, screenOpen: false, choice, reason: null, lastError: null };
    current = run;
    ombix.frames = [];
    ombix.runs += 1;
    let module = null;
    try {
      module = await createOmbix({
        page: makeDisplay(run),
        // Nobody can type into the console: standard input is at its end (the browser would ask in a
        // prompt box otherwise).
        stdin: () => null,
        print: (text) => printLine(text, false),
        printErr: (text) => printLine(text, true),
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
          return {};
        },
        onExit: (status) => ended(run, status),
        onAbort: (what) => {
          printLine("The show stopped: " + what, true);
          ended(run, -1);
        },
      });
    } catch (e) {
      printLine("The show could not start: " + e, true);
      ended(run, -1);
      return;
    }
    // The program checks the block against the one it was built with before it plays.
    module._webMediaServed(media.length);
    const room = module._webMediaBlockSize();
    module.HEAPU8.set(media.length > room ? media.subarray(0, room) : media, module._webMediaBlock());
    try {
      module.callMain(commandLine());
    } catch (e) {
      if (!(e && e.name === "ExitStatus")) {
        printLine("The show stopped: " + e, true);
        ended(run, -1);
      }
    }
  }

  // Opened as a file, a page may fetch nothing: say how to serve the folder instead.
  function servingHelp() {
    const code = (text) => Object.assign(document.createElement("code"), { textContent: text });
    return [
      "Serve the folder this page is in, for instance with ", code("python3 -m http.server"),
      " run in it, and open ", code("http://localhost:8000/"), " in the browser.",
    ];
  }

  if (location.protocol === "file:") {
    const reason = "The page was opened as a file; the show plays only from a web server.";
    printLine(reason, true);
    showFailure("The show needs a web server", reason, servingHelp());
    return;
  }

  load().then(() => {
    $("loading-text").textContent = "Starting…";
    start(null);
  }).catch((e) => {
    printLine("The show could not be loaded: " + e.message, true);
    showFailure("The show could not be loaded", e.message);
  });
})();
