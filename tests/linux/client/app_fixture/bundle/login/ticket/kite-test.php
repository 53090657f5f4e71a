{"status":1,"plat_user_name":"robot","ticket":"T-robot","time":"1700000000"}
