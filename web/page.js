// The page's half of the browser backend (src/platform/web): it queues the canvas's mouse,
// touch and keyboard events for the program, wakes the program when one arrives while it waits,
// draws what it presents, beeps, and keeps the game's files in the browser's storage.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const context = canvas.getContext('2d', { alpha: false });
  const params = new URLSearchParams(location.search);
  // The directory of the game's files: IndexedDB behind it, read before the program starts.
  const home = '/quorvinta';

  // Event kinds, as web_backend.cc reads them: four numbers each.
  const kMoved = 1, kButton = 2, kLeft = 3, kControl = 4, kCharacter = 5;
  const events = [];
  let wake = null;
  let timer = 0;
  // The program sleeps with nothing to do but wait for input (a pause is not such a sleep).
  let idle = false;

  function wakeUp() {
    if (!wake) return;
    const w = wake;
    wake = null;
    idle = false;
    clearTimeout(timer);
    w();
  }

  function push(kind, a, b, c) {
    events.push(kind, a, b, c);
    wakeUp();
  }

  // A zero-delay turn of the event loop: a message comes back at once, where a nested
  // setTimeout(0) would be held back by several milliseconds.
  const channel = new MessageChannel();
  channel.port1.onmessage = wakeUp;

  function sleep(ms, resume, waitsForInput) {
    wake = resume;
    idle = waitsForInput !== 0 && events.length === 0;
    if (events.length > 0) {
      channel.port2.postMessage(0);
    } else if (ms <= 0) {
      channel.port2.postMessage(0);
    } else {
      timer = setTimeout(wakeUp, ms);
    }
  }

  // ---- the picture ----

  let firstPicture = null;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room_w = stage.clientWidth, room_h = stage.clientHeight;
    // Every picture is shown at 4:3, as the monitors of the time showed 640x350 as tall as
    // 640x480; by a whole number of device pixels per screen pixel across where it fits.
    let w = Math.min(room_w, room_h * 4 / 3);
    const whole = Math.floor(w * ratio / 640);
    if (whole >= 1) w = 640 * whole / ratio;
    canvas.style.width = w + 'px';
    canvas.style.height = (w * 3 / 4) + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function present(bytes, x, y, w, h, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    const rgba = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, w * h * 4);
    context.putImageData(new ImageData(rgba, w, h), x, y);
    if (firstPicture === null) {
      firstPicture = performance.now();
      console.log('quorvinta: first picture after ' + Math.round(firstPicture) + ' ms');
    }
  }

  // ---- the mouse and touch ----

  let held = 0;  // the buttons down, as PointerEvent.buttons: 1 left, 2 right

  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    const fx = (e.clientX - r.left) / r.width * canvas.width;
    const fy = (e.clientY - r.top) / r.height * canvas.height;
    const x = Math.min(canvas.width - 1, Math.max(0, Math.floor(fx)));
    const y = Math.min(canvas.height - 1, Math.max(0, Math.floor(fy)));
    const inside = fx >= 0 && fy >= 0 && fx < canvas.width && fy < canvas.height;
    return { x: x, y: y, inside: inside };
  }

  // A second button pressed while the first is down comes as a pointermove with other buttons,
  // so every event compares the buttons with those seen before.
  function buttons(e) {
    const p = screenPoint(e);
    const now = e.buttons & 3;
    for (const [bit, code] of [[1, 0], [2, 2]]) {
      if ((held & bit) !== (now & bit)) push(kButton, p.x, p.y, code * 2 + ((now & bit) ? 1 : 0));
    }
    held = now;
  }

  canvas.addEventListener('pointermove', function (e) {
    const p = screenPoint(e);
    push(kMoved, p.x, p.y, p.inside ? 1 : 0);
    if ((e.buttons & 3) !== held) buttons(e);
  });
  canvas.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    startAudio();
    const p = screenPoint(e);
    push(kMoved, p.x, p.y, p.inside ? 1 : 0);
    buttons(e);
  });
  canvas.addEventListener('pointerup', function (e) {
    e.preventDefault();
    buttons(e);
  });
  canvas.addEventListener('pointercancel', function (e) { buttons(e); });
  canvas.addEventListener('pointerleave', function () {
    if (held === 0) push(kLeft, 0, 0, 0);
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // ---- the keyboard ----

  const controls = { Enter: 13, Escape: 27, Backspace: 8 };
  document.addEventListener('keydown', function (e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const tag = e.target && e.target.tagName;
    if (tag === 'INPUT' || tag === 'TEXTAREA' || (tag === 'BUTTON' && e.key === 'Enter')) return;
    if (e.key in controls) {
      push(kControl, controls[e.key], 0, 0);
    } else if ([...e.key].length === 1) {
      push(kCharacter, e.key.codePointAt(0), 0, 0);
    } else {
      return;
    }
    e.preventDefault();
  });

  // ---- the beep ----

  let audio = null;
  function startAudio() {
    if (!audio && window.AudioContext) audio = new AudioContext();
    if (audio && audio.state === 'suspended') audio.resume();
  }

  // The PC speaker's beep: 800 Hz, a quarter of a second, with short ramps so that it does not
  // click.
  function beep() {
    if (!audio) return;
    const t = audio.currentTime;
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    level.gain.setValueAtTime(0, t);
    level.gain.linearRampToValueAtTime(0.15, t + 0.005);
    level.gain.setValueAtTime(0.15, t + 0.245);
    level.gain.linearRampToValueAtTime(0, t + 0.25);
    tone.connect(level).connect(audio.destination);
    tone.start(t);
    tone.stop(t + 0.26);
  }

  // ---- the game's files ----

  let syncing = false, again = false;

  // Writes what changed in the directory to IndexedDB; a request during a write makes one more.
  function save() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('quorvinta: the files could not be kept', err);
      if (again) {
        again = false;
        save();
      }
      listFiles();
    });
  }

  // Every write of the program ends in a close, a rename or a removal: each is followed by a
  // write to the storage, so that a reload finds what the game saved.
  function watchFiles() {
    const close = FS.close, rename = FS.rename, unlink = FS.unlink;
    FS.close = function (stream) {
      const wrote = stream && (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      const result = close.apply(FS, arguments);
      if (wrote) save();
      return result;
    };
    FS.rename = function () {
      const result = rename.apply(FS, arguments);
      save();
      return result;
    };
    FS.unlink = function () {
      const result = unlink.apply(FS, arguments);
      save();
      return result;
    };
  }

  function fileNames() {
    try {
      return FS.readdir(home).filter(function (name) {
        return name !== '.' && name !== '..' && FS.isFile(FS.stat(home + '/' + name).mode);
      }).sort();
    } catch (e) {
      return [];
    }
  }

  function download(name) {
    const blob = new Blob([FS.readFile(home + '/' + name)], { type: 'application/octet-stream' });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.click();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
  }

  function listFiles() {
    const list = document.getElementById('file-list');
    list.textContent = '';
    const names = fileNames();
    for (const name of names) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = '#';
      link.textContent = name;
      link.addEventListener('click', function (e) {
        e.preventDefault();
        download(name);
      });
      item.appendChild(link);
      item.append(' (' + FS.stat(home + '/' + name).size + ' bytes)');
      list.appendChild(item);
    }
    if (names.length === 0) list.textContent = 'none yet';
  }

  document.getElementById('download-all').addEventListener('click', function () {
    fileNames().forEach(function (name, i) { setTimeout(function () { download(name); }, i * 300); });
  });

  document.getElementById('upload').addEventListener('change', async function (e) {
    for (const file of e.target.files) {
      // The game opens bare names in its own directory: a name is taken as it ends.
      const name = file.name.split(/[\\/]/).pop();
      if (!name || name === '.' || name === '..') continue;
      FS.writeFile(home + '/' + name, new Uint8Array(await file.arrayBuffer()));
    }
    e.target.value = '';
    save();
  });

  // ---- the page ----

  document.getElementById('fullscreen').addEventListener('click', function (e) {
    e.currentTarget.blur();
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen();
    }
    canvas.focus();
  });
  document.getElementById('again').addEventListener('click', function () { location.reload(); });

  // The address may ask for the screen modes the display offers ("?display=9" for 640x350
  // only) and give the game's command line ("?args=x": any word skips the help window).
  const offered = (params.get('display') || '12 9').split(/[\s,]+/);
  const lines = [];

  window.Module = {
    canvas: canvas,
    preRun: [function () {
      FS.mkdir(home);
      FS.mount(IDBFS, {}, home);
      FS.chdir(home);
      addRunDependency('quorvinta-files');
      FS.syncfs(true, function (err) {
        if (err) console.warn('quorvinta: the kept files could not be read', err);
        watchFiles();
        listFiles();
        removeRunDependency('quorvinta-files');
      });
    }],
    // What the program writes to the text screen, the last lines of it kept for a look.
    print: function (text) {
      console.log(text);
      lines.push(text);
      if (lines.length > 100) lines.shift();
    },
    printErr: function (text) { console.warn(text); },
    qv: {
      events: events,
      lines: lines,
      sleep: sleep,
      present: present,
      beep: beep,
      offersMode: function (mode) { return offered.indexOf(String(mode)) >= 0; },
      commandLine: function () { return params.get('args') || ''; },
      ended: function () { document.getElementById('notice').style.display = 'flex'; },
      firstPictureMs: function () { return firstPicture; },
      idle: function () { return idle; },
    },
  };
  layout();
  canvas.focus();
})();
