// What the page says when the show cannot start or go on: one message in one box over the
// monitor, naming the address's setting as the visitor typed it, with a link that works.
'use strict';

window.VecballsMessages = (() => {
  // The address's settings, with a value each that starts the show (the card as the
  // program's default, the interrupt answer matching it).
  const kExamples = {
    answers: 'n,y,7',
    blaster: 'A220 I7 D1 T4',
    args: 'bps',
    machine: '386sx-16',
    seed: '1',
    keys: '20:space,40:esc',
    lock: '0',
    stats: '1',
  };
  const kParameters = Object.keys(kExamples);

  // The page passes each setting to the program as this option.
  const kOptions = {blaster: '--blaster', machine: '--machine', seed: '--seed', keys: '--key'};

  function parameterOfOption(option) {
    return kParameters.find((p) => kOptions[p] === option) || null;
  }

  // Edits between two short names, to guess what a mistyped parameter meant.
  function distance(a, b) {
    let row = [...Array(b.length + 1).keys()];
    for (let i = 1; i <= a.length; ++i) {
      const next = [i];
      for (let j = 1; j <= b.length; ++j) {
        next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
      }
      row = next;
    }
    return row[b.length];
  }

  function nearest(name) {
    const lower = name.toLowerCase();
    let best = null;
    for (const p of kParameters) {
      const d = distance(lower, p);
      if (d <= 2 && (best === null || d < best.d)) best = {p, d};
    }
    return best && best.p;
  }

  function address(params) {
    // Commas and colons need no escape in an address's query, and read better without.
    const query = params.toString().replace(/%2C/gi, ',').replace(/%3A/gi, ':');
    return location.pathname + (query ? '?' + query : '');
  }

  // Settings whose every value starts the show.
  const kFreeText = ['answers', 'args'];
  // The page's own settings (the program's are checked by the program), with the values each
  // takes.
  const kChoices = {lock: ['0', '1'], stats: ['0', '1']};

  // The visitor's address with `parameter` set to its example and the settings whose every
  // value works kept (another setting might be wrong too).
  function exampleFor(params, parameter) {
    const fixed = new URLSearchParams();
    for (const p of kParameters) {
      if (p === parameter) {
        fixed.set(p, kExamples[p]);
      } else if (kFreeText.includes(p) && params.has(p)) {
        fixed.set(p, params.get(p));
      }
    }
    return address(fixed);
  }

  // {parameter, text, example} for parameters the page does not know. The example is the
  // parameter it seems to mean, alone (the others may be wrong too), with the visitor's
  // value where any value works.
  function unknownParameters(params, unknown) {
    unknown = [...new Set(unknown)];
    const example = new URLSearchParams();
    const meant = nearest(unknown[0]);
    if (meant) {
      const value = params.get(unknown[0]);
      example.set(meant, kFreeText.includes(meant) && value ? value : kExamples[meant]);
    } else {
      example.set('answers', kExamples.answers);
    }
    const names = unknown.map((k) => k === '' ? '(empty)' : k).join(', ');
    return {
      parameter: unknown[0],
      text: names + ': ' + (unknown.length > 1 ? 'not parameters' : 'not a parameter') +
          ' of this page; it knows ' + kParameters.join(', '),
      example: address(example),
    };
  }

  // {parameter, text, example} for an address the page refuses before the program sees it,
  // null for one it takes: a parameter it does not know, one given more than once (as a
  // setting is given once), a value of the page's own settings that they do not take.
  function checkAddress(params) {
    const names = [...params.keys()];
    const unknown = names.filter((k) => !kParameters.includes(k));
    if (unknown.length > 0) return unknownParameters(params, unknown);
    const repeated = kParameters.find((p) => params.getAll(p).length > 1);
    if (repeated) {
      const given = params.getAll(repeated);
      return {
        parameter: repeated,
        text: given.map((v) => repeated + '=' + v).join(', ') + ': ' + repeated + ' given ' +
            given.length + ' times; the page takes each setting once',
        example: exampleFor(params, repeated),
      };
    }
    for (const [p, values] of Object.entries(kChoices)) {
      const value = params.get(p);
      if (value === null || values.includes(value)) continue;
      return {
        parameter: p,
        text: p + '=' + value + ': wants ' + values.join(' or ') + (value ? ', not ' + value : ''),
        example: exampleFor(params, p),
      };
    }
    return null;
  }

  // The same for a setting the program refused: `message` is the program's, about `option`.
  // The example keeps the settings whose every value works (the program stops at the first
  // setting it refuses, so another might be wrong too).
  function refusedSetting(params, option, message) {
    const parameter = parameterOfOption(option);
    if (!parameter) return {parameter: null, text: message, example: null};
    // "--seed wants ...", "--blaster: bad ...": the address's name stands for the option's.
    const what = message.replace(new RegExp('^' + option + ':? '), '');
    return {parameter, text: parameter + '=' + params.get(parameter) + ': ' + what,
            example: exampleFor(params, parameter)};
  }

  function link(label, href) {
    const a = document.createElement('a');
    a.href = href;
    a.textContent = label;
    return a;
  }

  // Fills `box` with the message: its text, then the example, the defaults and any buttons
  // ({label, id, onClick}). Returns the text, for window.vecballs.errors.
  function show(box, {text, example = null, defaults = true, buttons = []}) {
    box.textContent = '';
    const line = document.createElement('p');
    line.className = 'what';
    line.textContent = text;
    box.append(line);
    const ways = document.createElement('p');
    ways.className = 'ways';
    if (example) {
      const query = example.replace(/^[^?]*/, '').replace(/\+/g, ' ');
      ways.append('For example: ', link(decodeURIComponent(query), example));
    }
    if (defaults) {
      if (ways.childNodes.length > 0) ways.append(' or ');
      const start = link('Start with the defaults', location.pathname);
      start.className = 'defaults';
      ways.append(start);
    }
    for (const b of buttons) {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = b.id;
      button.textContent = b.label;
      button.addEventListener('click', b.onClick);
      ways.append(' ', button);
    }
    box.append(ways);
    box.hidden = false;
    return text;
  }

  return {parameters: kParameters, checkAddress, refusedSetting, show};
})();
