#!/usr/bin/env bash
# Makes Cht.font, the font list file of the OpenGL fonts: the double-byte characters they build glyphs
# for at start-up. The list below (common traditional Chinese characters, the words of the program and
# of its sample text) is written here in UTF-8 and stored in the program's code page, Big5 (CP950),
# one group per line with CR LF line ends. The fonts take each character once, in order of first
# occurrence, and skip everything that is not a double-byte character. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

cat > "$tmp" <<'LIST'
更新目前字形庫白日依山盡，黃河入海流，欲窮千里目，更上一層樓。
零一二三四五六七八九十百千萬億兩半第個次倍
年月日時分秒週星期天今明昨早午晚夜春夏秋冬
上下左右前後中內外東西南北高低遠近大小長短寬窄
紅橙黃綠藍紫黑白灰金銀彩色光亮暗深淺透明
檔案開啟儲存關閉新增刪除複製貼上剪下編輯檢視說明設定選項工具視窗離開確定取消
重新載入匯出列印搜尋尋找取代全部選擇清除還原復原完成錯誤警告訊息版本語言
模型材質紋理貼圖燈源點線面體頂法向量座標軸旋轉移動縮放平投影透視正交相機
眼睛角度距離場景物件網格球方柱錐環形狀表邊框背景天空盒地板牆
影像圖片像素濾鏡亮度對比模糊銳化反轉階浮雕調整尺寸解析品質格式
滑鼠鍵盤按左鍵右鍵滾輪拖曳點擊雙擊游標速度自動手動開關啟用停用
的是了我你他她們這那有在不人來到和以就會說要也對生能而子得自出可過
還好看心都多用進行發動作成本學家經理現所同樣從當些沒為最如果因此但
其實已經只想知道很再把被讓給跟向此與及或並且所以然而雖因為
名稱類型大小位置時間日期路徑資料夾磁碟文件程式系統電腦使用者
床前明月光疑是地霜舉頭望低思故鄉春眠不覺曉處處聞啼鳥夜來風雨聲花落知多少
山水雲雨雪霧風火土木石金草樹花葉林森海河湖江溪橋路城市村國家
LIST

# iconv fails on a character Big5 lacks, so the list cannot hold one by mistake.
sed 's/$/\r/' "$tmp" | iconv -f UTF-8 -t CP950 > Cht.font.new
mv Cht.font.new Cht.font
echo "Cht.font: $(wc -c < Cht.font) bytes"
