-- Alert texts and the opening film's captions (one in Chinese, so the
-- captions' font path sees a wide character).
AlertCnLanguage = {
  confirm = "OK",
  cancel = "Cancel",
  heiti = "Arial",
  backgroup_message = "Download in the background?",
  no_wifi_message = "No Wi-Fi: download (",
  film_step_1_1 = "Long ago, the kites flew high",
  film_step_1_2 = "\232\191\156\230\150\185\231\154\132\233\163\142\231\173\157",
  film_step_1_3 = "until the wind turned",
  film_step_3_1 = "A village by the sea",
  film_step_3_2 = "kept one last kite",
  film_step_4_1 = "Its string was red",
  film_step_4_2 = "its tail was long",
  film_step_5_1 = "Then the storm came",
  film_step_6_1 = "Now it is your turn",
  film_step_6_2 = "to fly",
}
