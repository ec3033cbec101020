// Keys for a visitor without a keyboard: while the dialogue waits, a large button for each
// answer its question offers; during the show, Esc and Space. They appear once the page is
// touched (or on a device whose pointer is a finger) and go away when a key is pressed.
'use strict';

window.VecballsTouch = (() => {
  // The choices a question offers, from its last bracket: "[Y/N] ?", "[2,3,5,7] ?".
  function choices(question) {
    const found = /\[([^\]]+)\][^[]*$/.exec(question || '');
    if (!found) return [];
    return found[1].split(/[\/,]/).map((c) => c.trim()).filter((c) => c.length > 0 && c.length <= 3);
  }

  // answersBox and keysBox hold the buttons; answer(text) gives the program a typed line,
  // key(code, down) a key of the PC's keyboard by its position's name.
  function create({answersBox, keysBox, answer, key}) {
    let touching = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    let question = null;  // the waiting question, or null
    let inShow = false;

    function update() {
      const offered = touching && question !== null ? choices(question) : [];
      const now = answersBox.dataset.choices || '';
      if (offered.join(',') !== now) {
        answersBox.textContent = '';
        for (const c of offered) {
          const button = document.createElement('button');
          button.type = 'button';
          button.className = 'answer';
          button.textContent = c;
          button.addEventListener('click', () => answer(c));
          answersBox.append(button);
        }
        answersBox.dataset.choices = offered.join(',');
      }
      answersBox.hidden = offered.length === 0;
      keysBox.hidden = !(touching && inShow);
    }

    for (const button of keysBox.querySelectorAll('button[data-code]')) {
      const code = button.dataset.code;
      let down = false;
      const release = () => {
        if (down) key(code, false);
        down = false;
      };
      // Held as long as the finger is on it, as the key would be.
      button.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        if (!down) key(code, true);
        down = true;
      });
      button.addEventListener('pointerup', release);
      button.addEventListener('pointercancel', release);
      button.addEventListener('pointerleave', release);
      button.addEventListener('contextmenu', (e) => e.preventDefault());
    }

    window.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'touch' || e.pointerType === 'pen') {
        touching = true;
        update();
      }
    }, true);
    window.addEventListener('keydown', (e) => {
      if (!e.isTrusted) return;
      touching = false;
      update();
    }, true);

    return {
      // The dialogue waits for a line after `text` (its question), or no longer (null).
      waiting(text) {
        question = text;
        update();
      },
      // The show's picture is on (or off).
      show(on) {
        inShow = on;
        update();
      },
    };
  }

  return {create, choices};
})();
