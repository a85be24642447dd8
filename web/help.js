// Help over the canvas: what the picture shows, mouse orders and the keys.
// It pauses a running run while open; any key or press closes it, and the
// run goes on.
import {element} from './dom.js';
import {togglePause} from './pace.js';
import {on, run} from './run.js';
import {stage} from './toolbar.js';
import {rulesPart} from './rules.js';
import {lang, words} from './words.js';

const HOUSES = TAKEAWAY_SHARED.houses;  // per row and per column of the town
const TEXT = {
  zh: `
      <h2>画面上的东西</h2>
      <dl>
        <dt>房子</dt><dd>小镇的 ${HOUSES} × ${HOUSES} 座房子：每一单有一座餐馆和一座食客的房子，房子之间是路。</dd>
        <dt>骑手</dt><dd>沿着路走，到餐馆取餐，再送到食客门口；钱够多时会多雇一个。</dd>
        <dt>心</dt><dd>骑手在餐馆旁停下取餐。</dd>
        <dt>勾</dt><dd>一单送到了食客门口（餐馆和食客是同一座房子时，取餐也显示勾）。</dd>
        <dt>紫点和绿点</dt><dd>鼠标派单时按下（紫）和松开（绿）的地方。没有接下的拖动也有这两个点，画面旁会写明没有接单和原因。</dd>
        <dt>右边的面板</dt><dd>时间、钱、接单数、完成数、超时数（送得太晚而罚了钱的单）和骑手数量，每个时间单位更新一次，和报告一致。</dd>
        <dt>模型</dt><dd>按下「模型」，画面上标出程序里的模型：每名骑手头上是它的号码和队列里的单数（号码:单数），它的下一站框成紫色，进行中的每一单的餐馆（橙色，左上角）和食客（蓝色，右下角），右下角的框里是已经接下、还没派给骑手的单数。这些只画在画面上面：再按一下关掉，画面和从没打开过一样。暂停时也可以开关。</dd>
      </dl>
      <h2>鼠标派单</h2>
      <p>从一座房子（餐馆）拖到另一座房子（食客），或者在一座房子上点一下（两者相同）。按下和松开都落在小镇的房子上，
        订单才会接下；它在下一个时间单位出现。松开在面板上、小镇外，或按下不在画面上的，都不算。</p>
      <div class="rules"></div>
      <h2>按键（画面有焦点时）</h2>
      <dl>
        <dt>空格</dt><dd>暂停或继续</dd>
        <dt>+ 或 =</dt><dd>速度加倍</dd>
        <dt>− 或 -</dt><dd>速度减半</dd>
        <dt>. 或 →</dt><dd>播放到本时间单位结束再暂停（暂停时：只走下一个时间单位），和「下一步」一样</dd>
        <dt>H 或 ?</dt><dd>打开这个帮助</dd>
      </dl>
      <p>「跳到…」从头不等待地走到那个时间单位结束，然后暂停；「上一步」这样跳到前一个时间单位，「重新开始」从头按选定的速度再放一遍。运行结束时，按任意键结束。</p>
      <p class="close">按任意键或点一下关闭</p>`,
  en: `
      <h2>What the picture shows</h2>
      <dl>
        <dt>Houses</dt><dd>the town's ${HOUSES} × ${HOUSES} houses: each order has a restaurant's house and a diner's house; roads run between them.</dd>
        <dt>Riders</dt><dd>go along the roads to pick up at the restaurant and deliver at the diner's door; with enough money one more is hired.</dd>
        <dt>Heart</dt><dd>a rider stops beside a restaurant to pick up.</dd>
        <dt>Tick</dt><dd>an order delivered at the diner's door (also a pick-up when restaurant and diner are the same house).</dd>
        <dt>Purple and green dots</dt><dd>where a mouse drag was pressed (purple) and released (green). A drag that took no order shows them too; beside the canvas a note says so, and why.</dd>
        <dt>The panel</dt><dd>time, money, orders accepted, completed and fined (delivered too late), and the riders, updated every tick as the report.</dd>
        <dt>Model</dt><dd>press Model to see the program's model on the picture: over each rider its number and the jobs in its queue (number:jobs), its next stop framed in purple, the restaurant (orange, top left) and the diner (blue, bottom right) of every order under way, and in the box at the bottom right the orders placed but not yet handed to a rider. It is drawn over the picture only: press it again and the picture is as if it had never been on. It works while paused too.</dd>
      </dl>
      <h2>Mouse orders</h2>
      <p>Drag from one house (the restaurant) to another (the diner), or click one house for both. The order is taken only
        when the press and the release are both on houses of the town; it appears in the next tick. A release on the panel
        or off the town, or a press off the canvas, takes none.</p>
      <div class="rules"></div>
      <h2>Keys (with the canvas focused)</h2>
      <dl>
        <dt>Space</dt><dd>pauses and resumes</dd>
        <dt>+ or =</dt><dd>doubles the speed</dd>
        <dt>− or -</dt><dd>halves the speed</dd>
        <dt>. or →</dt><dd>plays to the end of the tick in progress, then pauses (while paused: exactly the next tick), as Step does</dd>
        <dt>H or ?</dt><dd>opens this help</dd>
      </dl>
      <p>Jump to… plays from the start without waits to the end of that tick, then pauses; Step back jumps so to
        the tick before, and Restart plays the file again from the start at the speed chosen. At the end of a run,
        press any key to end it.</p>
      <p class="close">Press any key or click to close</p>`,
};

const helpButton = element('button', {id: 'help-button', type: 'button', 'aria-expanded': 'false'}, '?');
// Focusable: on a small canvas it scrolls.
const help = element('div', {id: 'help', class: 'overlay', role: 'dialog', tabindex: '0', hidden: ''});
stage.append(help, helpButton);

let pausedForHelp = false, closedByButton = false;

function openHelp() {
  help.hidden = false;
  helpButton.setAttribute('aria-expanded', 'true');
  if (run.state === 'running' && !run.paused) {
    pausedForHelp = true;
    togglePause();
  }
}

function closeHelp() {
  help.hidden = true;
  helpButton.setAttribute('aria-expanded', 'false');
  if (pausedForHelp && run.paused && run.state === 'running')
    togglePause();
  pausedForHelp = false;
}

// Before every other listener (the prompt's among them): while help is
// open, a key or a press closes it and does nothing else.
// H and ? on the canvas open it, as in the desktop's window; at the prompt
// every key is the prompt's.
const HELP_KEYS = ['h', 'H', '?'];
for (const kind of ['keydown', 'pointerdown'])
  window.addEventListener(kind, (e) => {
    const target = /** @type {HTMLElement|null} */ (e.target);
    if (!help.hidden) {
      e.preventDefault();
      e.stopImmediatePropagation();
      closeHelp();
      closedByButton = kind === 'pointerdown' && target === helpButton;  // its click opens nothing
    } else if (kind === 'pointerdown' && target === helpButton) {
      e.stopImmediatePropagation();  // opening help is not the prompt's key
    } else if (kind === 'keydown' && target && target.id === 'screen' && run.state === 'running') {
      const key = /** @type {KeyboardEvent} */ (e);
      if (HELP_KEYS.includes(key.key) && !key.ctrlKey && !key.altKey && !key.metaKey) {
        e.preventDefault();
        e.stopImmediatePropagation();
        openHelp();
      }
    }
  }, true);
helpButton.addEventListener('click', () => {
  if (help.hidden && !closedByButton)
    openHelp();
  closedByButton = false;
});

on('language', () => {
  helpButton.title = words.help;
  helpButton.setAttribute('aria-label', words.help);
  help.setAttribute('aria-label', words.help);
  help.innerHTML = TEXT[lang];
  /** @type {HTMLElement} */ (help.querySelector('.rules')).replaceWith(rulesPart(lang));
});
