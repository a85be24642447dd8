// The business's rules for the page's help, in both languages, as the
// window's help states them: every number is the C++ rules' own, from the
// build's shared.js.

const S = globalThis.TAKEAWAY_SHARED;

// Each rule as a term and its sentence.
const RULES = {
  zh: [
    ['开始', `开始时有钱 ${S.start_money}、骑手 ${S.start_riders} 名。`],
    ['速度', `骑手沿房子之间的路走，每个时间单位 ${S.tick_units} 格，顺路取餐、送餐。`],
    ['接单', `订单按文件里的顺序、在它的时间之后的那个时间单位接单。`],
    ['派单', `订单一接就派给单子最少的骑手（编号小的优先）；每名骑手最多 ${S.queue_max} 单，都满了订单就等着。`],
    ['送达', `送达一单挣 ${S.fare}。`],
    ['罚款', `一单在队列里到第 ${S.overdue_tick} 个时间单位还没送到，罚 ${S.fine}。`],
    ['雇人', `时间单位开始时钱有 ${S.hire_money} 或更多，就花 ${S.hire_cost} 再雇一名骑手。`],
    ['破产', `时间单位开始时钱少于 0，或一单在队列里到了第 ${S.bankrupt_tick} 个时间单位。`],
    ['营业执照', `一单到了该接的时间单位之后 ${S.licence_ticks} 个时间单位还没接，就没收营业执照。`],
  ],
  en: [
    ['Start', `the business starts with ${S.start_money} money and ${S.start_riders} riders.`],
    ['Speed', `riders walk the roads between the houses, ${S.tick_units} squares a tick, picking up and delivering on their way.`],
    ['Placing', 'orders are placed in the file\'s order, each in the tick after its time.'],
    ['Handing out', `an order goes, as it is placed, to the rider with the fewest jobs (the lowest number first); a rider holds at most ${S.queue_max}, and while every one is full the order waits.`],
    ['Delivery', `a delivery earns ${S.fare}.`],
    ['Fine', `a job still in a queue in its tick ${S.overdue_tick} there is fined ${S.fine}.`],
    ['Hiring', `money of ${S.hire_money} or more at the start of a tick hires one more rider for ${S.hire_cost}.`],
    ['Bankrupt', `money below 0 at the start of a tick, or a job in its tick ${S.bankrupt_tick}.`],
    ['Licence', `an order still not placed ${S.licence_ticks} ticks after the tick it is due costs the licence.`],
  ],
};
const HEADING = {zh: '规则', en: 'The rules'};

// The help's part on the rules: a heading and a list of terms.
/** @param {string} lang */
export function rulesPart(lang) {
  const l = lang === 'en' ? 'en' : 'zh';
  const part = document.createDocumentFragment();
  const heading = document.createElement('h2');
  heading.textContent = HEADING[l];
  const list = document.createElement('dl');
  list.className = 'rules';
  for (const [term, sentence] of RULES[l]) {
    const dt = document.createElement('dt'), dd = document.createElement('dd');
    dt.textContent = term;
    dd.textContent = sentence;
    list.append(dt, dd);
  }
  part.append(heading, list);
  return part;
}
