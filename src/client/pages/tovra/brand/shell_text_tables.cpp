/*
 * Holds the shell's wording as compile-time rows of string literals and gives it out as views,
 * without copying. lx looks a whole label up in the English dictionary, while toTraditional makes
 * two passes: the phrases first, then the character map over the whole result. The phrases
 * therefore carry wording that a one-to-one character swap can't reach, and the map covers the
 * rest of the text. The indexes in shell_texts.cpp point straight into these literals, so the
 * tables must keep static storage for the whole run.
 */
#include "pages/tovra/brand/shell_text_tables.h"

#include <array>

namespace tovra::pages::brand {

namespace {

// English forms of the shell's labels. Labels and titles are in title case,
// sentences and hints in sentence case.
constexpr std::array<ShellTextPair, 131> englishDictionary{{
    {u"登录", u"Sign In"},
    {u"登录后继续", u"Sign in to continue"},
    {u"邮箱", u"Email"},
    {u"密码", u"Password"},
    {u"注册", u"Register"},
    {u"找回密码", u"Forgot Password"},
    {u"注册账号", u"Create Account"},
    {u"填写邮箱并设置密码", u"Enter your email and set a password"},
    {u"验证邮箱后重置密码", u"Verify your email to reset password"},
    {u"修改密码", u"Change Password"},
    {u"邮箱验证码", u"Email Code"},
    {u"发送", u"Send"},
    {u"新密码", u"New Password"},
    {u"确认密码", u"Confirm Password"},
    {u"旧密码", u"Current Password"},
    {u"确认新密码", u"Confirm New Password"},
    {u"确定修改", u"Save Changes"},
    {u"请输入旧密码", u"Enter current password"},
    {u"新密码至少需要 8 位", u"New password must be at least 8 characters"},
    {u"两次输入的新密码不一致", u"New passwords do not match"},
    {u"邀请码", u"Invite Code"},
    {u"必填", u"Required"},
    {u"选填", u"Optional"},
    {u"关闭", u"Close"},
    {u"刷新配置", u"Refresh"},
    {u"刷新套餐", u"Refresh Plans"},
    {u"刷新资料", u"Refresh Profile"},
    {u"刷新流量记录", u"Refresh Traffic Records"},
    {u"刷新订单", u"Refresh Orders"},
    {u"节点选择", u"Node"},
    {u"购买套餐后可选择节点", u"Buy a plan to choose nodes"},
    {u"点击更新节点", u"Tap to update nodes"},
    {u"暂无节点", u"No nodes"},
    {u"分流方式", u"Mode"},
    {u"智能分流", u"Smart"},
    {u"全局模式", u"Global"},
    {u"启动中", u"Starting"},
    {u"关闭中", u"Stopping"},
    {u"链式代理", u"Chain Proxy"},
    {u"链式代理设置", u"Chain Settings"},
    {u"已配置", u"Configured"},
    {u"待配置", u"Pending"},
    {u"未生效", u"Not in effect"},
    {u"套餐加载中", u"Loading plans"},
    {u"暂无套餐", u"No plans"},
    {u"流量", u"Traffic"},
    {u"个人中心", u"Account"},
    {u"tovra 用户", u"tovra user"},
    {u"记录", u"Records"},
    {u"推广中心", u"Referral"},
    {u"流量明细", u"Traffic Details"},
    {u"流量概览", u"Traffic Overview"},
    {u"正在同步最新记录", u"Syncing latest records"},
    {u"按日期查看每日用量和倍率。", u"Daily usage and rate by date."},
    {u"记录天数", u"Recorded Days"},
    {u"累计使用", u"Total Used"},
    {u"每日记录", u"Daily Records"},
    {u"暂无流量历史", u"No traffic history"},
    {u"订单记录", u"Order Records"},
    {u"订单概览", u"Order Overview"},
    {u"正在同步订单状态", u"Syncing order status"},
    {u"待付款订单可在这里取消。", u"Pending orders can be cancelled here."},
    {u"全部订单", u"All Orders"},
    {u"待付款", u"Pending"},
    {u"订单列表", u"Order List"},
    {u"暂无订单记录", u"No order records"},
    {u"套餐订单", u"Plan Order"},
    {u"继续支付", u"Continue Pay"},
    {u"月付", u"Monthly"},
    {u"季付", u"Quarterly"},
    {u"半年", u"Half-Yearly"},
    {u"年付", u"Yearly"},
    {u"两年", u"Two Years"},
    {u"三年", u"Three Years"},
    {u"一次性", u"One-Time"},
    {u"重置流量包", u"Traffic Reset"},
    {u"暂无记录", u"No records"},
    {u"暂无订单", u"No orders"},
    {u"个邀请码", u"invite codes"},
    {u"条记录", u"records"},
    {u"条订单", u"orders"},
    {u"未绑定套餐", u"No active plan"},
    {u"流量使用", u"Traffic Usage"},
    {u"已用", u"Used"},
    {u"剩余", u"Remaining"},
    {u"总量", u"Total"},
    {u"到期", u"Expiry"},
    {u"重置日", u"Reset Day"},
    {u"余额与佣金", u"Balance & Commission"},
    {u"常用功能", u"Common Features"},
    {u"划转中", u"Transferring"},
    {u"划转", u"Transfer"},
    {u"佣金划转", u"Transfer"},
    {u"账户余额", u"Account Balance"},
    {u"可用佣金", u"Available Commission"},
    {u"待确认佣金", u"Pending Commission"},
    {u"结算后可划转到余额", u"Available after settlement"},
    {u"累计佣金", u"Total Commission"},
    {u"历史累计推广收益", u"Lifetime referral earnings"},
    {u"推广概览", u"Referral Overview"},
    {u"复制邀请链接给用户，佣金到账后可划转余额。",
     u"Share your invite link; credited commission can be transferred to your balance."},
    {u"生成中", u"Generating"},
    {u"已达上限", u"Limit reached"},
    {u"生成邀请码", u"Generate Invite Code"},
    {u"已邀请", u"Invited"},
    {u"佣金比例", u"Commission Rate"},
    {u"可划转", u"Transferable"},
    {u"邀请链接", u"Invite Links"},
    {u"邀请链接已复制", u"Invite link copied"},
    {u"暂无邀请码，生成后可复制邀请链接", u"No invite codes yet; generate one to copy its invite link"},
    {u"佣金划转中", u"Transferring commission"},
    {u"佣金划转余额", u"Transfer Commission to Balance"},
    {u"佣金记录", u"Commission Records"},
    {u"暂无佣金记录", u"No commission records"},
    {u"划转金额必须大于 0", u"Transfer amount must be greater than 0"},
    {u"划转金额", u"Transfer Amount"},
    {u"划转后的余额仅用于账户消费。", u"Transferred balance can only be spent within your account."},
    {u"待支付", u"Pending"},
    {u"开通中", u"Activating"},
    {u"已取消", u"Cancelled"},
    {u"已完成", u"Completed"},
    {u"已折抵", u"Offset"},
    {u"未知", u"Unknown"},
    {u"Windows 兼容诊断", u"Windows Diagnostics"},
    {u"核心、后台服务、签名与安全软件排障", u"Core, service, signature and security diagnostics"},
    {u"未配置群聊链接", u"Group link not configured"},
    {u"官方网站暂未配置", u"Official website is not configured"},
    {u"群聊链接暂未配置", u"Group link is not configured"},
    {u"该链接无法打开", u"This link can't be opened"},
    {u"获取中", u"Loading"},
    {u"复制诊断信息", u"Copy Diagnostics"},
}};

// Longer keys are applied before shorter ones, wherever they stand here: 链式代理设置 becomes 鏈式代理設定 in
// one step. Were 链式代理 applied first, the longer key would no longer match, and the character map
// would make 設置 of the rest. Keys match anywhere inside a text, so a short one such as 划转 also
// acts within longer sentences. The character map then runs over the targets too: a target holding
// 后 would come out with 後, so targets need characters that are not keys or that map to themselves.
constexpr std::array<ShellTextPair, 101> phrases{{
    {u"繁体中文", u"繁體中文"},
    {u"个人中心", u"個人中心"},
    {u"节点选择", u"節點選擇"},
    {u"智能分流", u"智慧分流"},
    {u"全局模式", u"全域模式"},
    {u"链式代理", u"鏈式代理"},
    {u"链式代理设置", u"鏈式代理設定"},
    {u"界面外观", u"介面外觀"},
    {u"DNS 覆写", u"DNS 覆寫"},
    {u"允许局域网连接", u"允許區域網路連線"},
    {u"局域网地址", u"區域網路位址"},
    {u"加入群聊", u"加入群組"},
    {u"修改密码", u"修改密碼"},
    {u"退出登录", u"登出"},
    {u"访问官网", u"造訪官網"},
    {u"自定义规则", u"自訂規則"},
    {u"流量明细", u"流量明細"},
    {u"流量概览", u"流量概覽"},
    {u"正在同步最新记录", u"正在同步最新記錄"},
    {u"按日期查看每日用量和倍率。", u"按日期查看每日用量和倍率。"},
    {u"记录天数", u"記錄天數"},
    {u"累计使用", u"累計使用"},
    {u"每日记录", u"每日記錄"},
    {u"暂无流量历史", u"暫無流量歷史"},
    {u"订单记录", u"訂單記錄"},
    {u"订单概览", u"訂單概覽"},
    {u"正在同步订单状态", u"正在同步訂單狀態"},
    {u"待付款订单可在这里取消。", u"待付款訂單可在這裡取消。"},
    {u"全部订单", u"全部訂單"},
    {u"待付款", u"待付款"},
    {u"订单列表", u"訂單列表"},
    {u"暂无订单记录", u"暫無訂單記錄"},
    {u"套餐订单", u"套餐訂單"},
    {u"继续支付", u"繼續支付"},
    {u"月付", u"月付"},
    {u"季付", u"季付"},
    {u"半年", u"半年"},
    {u"年付", u"年付"},
    {u"两年", u"兩年"},
    {u"三年", u"三年"},
    {u"一次性", u"一次性"},
    {u"重置流量包", u"重置流量包"},
    {u"待支付", u"待支付"},
    {u"开通中", u"開通中"},
    {u"已取消", u"已取消"},
    {u"已完成", u"已完成"},
    {u"已折抵", u"已折抵"},
    {u"未知", u"未知"},
    {u"推广中心", u"推廣中心"},
    {u"余额与佣金", u"餘額與佣金"},
    {u"常用功能", u"常用功能"},
    {u"账户余额", u"帳戶餘額"},
    {u"可用佣金", u"可用佣金"},
    {u"待确认佣金", u"待確認佣金"},
    {u"结算后可划转到余额", u"結算後可劃轉到餘額"},
    {u"累计佣金", u"累計佣金"},
    {u"历史累计推广收益", u"歷史累計推廣收益"},
    {u"划转", u"劃轉"},
    {u"划转中", u"劃轉中"},
    {u"推广概览", u"推廣概覽"},
    {u"复制邀请链接给用户，佣金到账后可划转余额。", u"複製邀請連結給用戶，佣金到帳後可劃轉餘額。"},
    {u"生成中", u"生成中"},
    {u"已达上限", u"已達上限"},
    {u"生成邀请码", u"生成邀請碼"},
    {u"已邀请", u"已邀請"},
    {u"佣金比例", u"佣金比例"},
    {u"可划转", u"可劃轉"},
    {u"邀请链接", u"邀請連結"},
    {u"邀请链接已复制", u"邀請連結已複製"},
    {u"暂无邀请码，生成后可复制邀请链接", u"暫無邀請碼，生成後可複製邀請連結"},
    {u"佣金划转中", u"佣金劃轉中"},
    {u"佣金划转余额", u"佣金劃轉餘額"},
    {u"佣金记录", u"佣金記錄"},
    {u"暂无佣金记录", u"暫無佣金記錄"},
    {u"划转金额必须大于 0", u"劃轉金額必須大於 0"},
    {u"划转金额", u"劃轉金額"},
    {u"划转后的余额仅用于账户消费。", u"劃轉後的餘額僅用於帳戶消費。"},
    {u"邮箱验证码", u"郵箱驗證碼"},
    {u"确认密码", u"確認密碼"},
    {u"旧密码", u"舊密碼"},
    {u"新密码", u"新密碼"},
    {u"确认新密码", u"確認新密碼"},
    {u"确定修改", u"確定修改"},
    {u"请输入旧密码", u"請輸入舊密碼"},
    {u"新密码至少需要 8 位", u"新密碼至少需要 8 位"},
    {u"两次输入的新密码不一致", u"兩次輸入的新密碼不一致"},
    {u"邀请码", u"邀請碼"},
    {u"购买套餐", u"購買套餐"},
    {u"暂无套餐", u"暫無套餐"},
    {u"暂无节点", u"暫無節點"},
    {u"暂无记录", u"暫無記錄"},
    {u"暂无订单", u"暫無訂單"},
    {u"剩余", u"剩餘"},
    {u"刷新配置", u"重新整理配置"},
    {u"刷新套餐", u"重新整理套餐"},
    {u"刷新资料", u"重新整理資料"},
    {u"刷新流量记录", u"重新整理流量記錄"},
    {u"刷新订单", u"重新整理訂單"},
    {u"Windows 兼容诊断", u"Windows 相容診斷"},
    {u"后台服务", u"背景服務"},
    {u"安全软件", u"安全軟體"},
}};

// Where one Simplified character stands for several Traditional ones, the
// table holds one choice (后 -> 後, 里 -> 裡, 复 -> 復, 发 -> 發); 68 characters
// map to themselves, which keeps those choices explicit.
constexpr QStringView characterKeys = u"个与专业丛东丝丢两严丧为丽举么义乌乐乔习乡书买乱争亏云亚产亲"
                                      u"亿仅从仓仪们价众优会传伤伪体余佣作你来例侧侦侠侣侥便促俄保信"
                                      u"修倒候借值倾假偏做停健储儿兑党兰关兴养兽内冈册写军农冲决况冻"
                                      u"净准凉减凑几凤凫凭凯击点凿删别刮制剂则创刚剥剧剩剪动务劝办功"
                                      u"加助努劫劲劳势勋匀包区医华协单卖南博占卡卢卫印却厂厅历压厌厍"
                                      u"厕厘县参双发变叙叠只台叶号叹叽吁吃各合同后向吓吕吗启吴呐员周"
                                      u"呼命和咏咙咨咸响哑哗哥唤商问啰营喷嘱团园围国图圆圣场块坚坛坝"
                                      u"坞垄垫垦埋城域堆堡堤报堵墙增壳壶处备复夏够头夹奖套奥妇妈妆姗"
                                      u"娱婴学宁宝实审宠宫宽宾对寻导寿将尔尘尝尧层届属岁岂岛峡崭币帅"
                                      u"师帐带帮帧库应废开异弃张强弹归当录径彻忆态总恋恒恶惊惯愿懒戏"
                                      u"户战戚执扩扫扬扰找折护担拦拟拥拨择挂挚损换据掳掷揽搁搂摄摆摇"
                                      u"摊撑擞攒敌数斋斗断旧时旷昙显晓暂术机杀杂权条杨杰极构标栏树样"
                                      u"核栈桥梦检楼槛欢欧步残每毕气汇汉汤沟没沪泪洁测济浏浓涌润涩淀"
                                      u"渊渍温湾滚满滤滥滨灭灯灵灾炼热爱爷牵状独狭猫获环现玛畅电画疗"
                                      u"监盘着睁码础礼祸种积称稳窝竞笔笋签简类粤精系紧线组经绑结给络"
                                      u"统维缀编缓缆网罗罚罢联聪肃胜脑腾舍舰艺节范荐药萨蓝虚虫补装见"
                                      u"观规览觉触订认计讯记讲许论设访证评识诉诊词试诗诚话该详语误说"
                                      u"请读课谁调谈谋谢谣贝负贡财责败账货质费贴贸资赌赞赠赶跃车轨转"
                                      u"轮软轻辑输辖过迈运还这进远连迟迹适选递逻遗遥邮邻配释里鉴针钉"
                                      u"钟钱钻铁链销锁错键镇镜长门闭间闹闻阈队阶际陆陈阴阵阳随险难雾"
                                      u"静页顶项顺须顾预领额风飞饭饱马验驱骂骑骗骤鱼鲁鸟鸡鸣麦黄齐齿"
                                      u"龙";

// Broken into lines of 30 characters like the keys, so a pair stands at the same line and column
// of both: the first line starts 个 -> 個, 与 -> 與, 专 -> 專, and the last, with 龙 -> 龍 alone, is index
// 630. A character added or removed here needs the same change at the same place in the keys, or
// the pairs after it shift by one. The map decides only what no phrase has replaced: 复制 alone
// becomes 復制, while the phrase 邀请链接已复制 brings its own 複製, which the map leaves as it is.
constexpr QStringView characterValues = u"個與專業叢東絲丟兩嚴喪為麗舉麼義烏樂喬習鄉書買亂爭虧雲亞產親"
                                        u"億僅從倉儀們價眾優會傳傷偽體餘佣作你來例側偵俠侶僥便促俄保信"
                                        u"修倒候借值傾假偏做停健儲兒兌黨蘭關興養獸內岡冊寫軍農衝決況凍"
                                        u"淨準涼減湊幾鳳鳧憑凱擊點鑿刪別刮制劑則創剛剝劇剩剪動務勸辦功"
                                        u"加助努劫勁勞勢勳勻包區醫華協單賣南博占卡盧衛印卻廠廳歷壓厭厙"
                                        u"廁厘縣參雙發變敘疊只台葉號嘆嘰籲吃各合同後向嚇呂嗎啟吳吶員周"
                                        u"呼命和詠嚨諮鹹響啞嘩哥喚商問囉營噴囑團園圍國圖圓聖場塊堅壇壩"
                                        u"塢壟墊墾埋城域堆堡堤報堵牆增殼壺處備復夏夠頭夾獎套奧婦媽妝姍"
                                        u"娛嬰學寧寶實審寵宮寬賓對尋導壽將爾塵嘗堯層屆屬歲豈島峽嶄幣帥"
                                        u"師帳帶幫幀庫應廢開異棄張強彈歸當錄徑徹憶態總戀恆惡驚慣願懶戲"
                                        u"戶戰戚執擴掃揚擾找折護擔攔擬擁撥擇掛摯損換據擄擲攬擱摟攝擺搖"
                                        u"攤撐擻攢敵數齋鬥斷舊時曠曇顯曉暫術機殺雜權條楊傑極構標欄樹樣"
                                        u"核棧橋夢檢樓檻歡歐步殘每畢氣匯漢湯溝沒滬淚潔測濟瀏濃湧潤澀澱"
                                        u"淵漬溫灣滾滿濾濫濱滅燈靈災煉熱愛爺牽狀獨狹貓獲環現瑪暢電畫療"
                                        u"監盤著睜碼礎禮禍種積稱穩窩競筆筍簽簡類粵精系緊線組經綁結給絡"
                                        u"統維綴編緩纜網羅罰罷聯聰肅勝腦騰舍艦藝節範薦藥薩藍虛蟲補裝見"
                                        u"觀規覽覺觸訂認計訊記講許論設訪證評識訴診詞試詩誠話該詳語誤說"
                                        u"請讀課誰調談謀謝謠貝負貢財責敗賬貨質費貼貿資賭讚贈趕躍車軌轉"
                                        u"輪軟輕輯輸轄過邁運還這進遠連遲跡適選遞邏遺遙郵鄰配釋裡鑑針釘"
                                        u"鐘錢鑽鐵鏈銷鎖錯鍵鎮鏡長門閉間鬧聞閾隊階際陸陳陰陣陽隨險難霧"
                                        u"靜頁頂項順須顧預領額風飛飯飽馬驗驅罵騎騙驟魚魯鳥雞鳴麥黃齊齒"
                                        u"龍";

// characterIndex in shell_texts.cpp counts up to the length of the keys and reads the values at
// the same index, so a shorter value table would be read past its end. Lengths are in UTF-16
// units: 21 lines of 30 and one more give 631. A character outside the Basic Multilingual Plane
// would count as two and be paired by halves. Adding a pair means raising both numbers to 632.
// Only lengths are compared here, so the order of the characters has to be checked by eye.
static_assert(characterKeys.size() == 631 && characterValues.size() == 631);

} // namespace

// Rows are matched by the whole label, so 关闭 gives Close and 关闭中 needs a row of its own, Stopping.
// A key must be written exactly as the caller passes it, spaces and punctuation included: 新密码至少需要
// 8 位 is found only with both spaces. A label without a row stays in Simplified Chinese. Of two
// rows with one key the later would win, as the index inserts them in order; equal English is
// fine, as with 待付款 and 待支付, both Pending.
std::span<const ShellTextPair> shellEnglishDictionary() { return englishDictionary; }

// Row order matters only between keys of equal length, since the sort by length is stable. The
// array size has to grow by one with each row added: too small a size does not compile, but too
// large a one does and leaves empty pairs at the end, and an empty key counts as contained in
// every text.
std::span<const ShellTextPair> traditionalPhraseTable() { return phrases; }

// Keys need to be unique, since the index keeps the value inserted last. Characters without a key,
// such as Latin letters and digits, pass through toTraditional unchanged.
QStringView traditionalCharacterKeys() { return characterKeys; }

// A value equal to its key, as in 台 -> 台, gives the same text as no entry would, but toTraditional
// still writes it and so may copy a text that ends up unchanged.
QStringView traditionalCharacterValues() { return characterValues; }

} // namespace tovra::pages::brand
